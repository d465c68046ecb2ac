// Shared by the process tests of touchflash-cli.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/json_lines.h"
#include "tests/cli/virtual_controller.h"
#include "tests/support/wait_until.h"

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The lines as the program prints them, each ended by a line break.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

class CliTest : public testing::Test {
  protected:
    // Runs with `args` against `controller`, standard input empty.
    CliRun Run(const VirtualController& controller, std::vector<std::string> args,
               std::vector<std::string> env = {}) {
        env.push_back(controller.Environment());
        return RunCli(CliLaunch{std::move(args), std::move(env)});
    }
    // The final object of a --json run; checks that every line parses.
    QJsonObject JsonResult(const CliRun& run) {
        const std::vector<QJsonObject> objects = ParseJsonLines(run.out);
        if (objects.empty()) {
            ADD_FAILURE() << "no JSON output; stderr: " << run.err;
            return {};
        }
        EXPECT_EQ(Text(objects.back(), "event"), "result");
        EXPECT_EQ(objects.back().value("code").toInt(-1), run.exitCode);
        return objects.back();
    }
};
