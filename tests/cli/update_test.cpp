// touchflash-cli update: the whole update, its questions and its progress,
// and Ctrl+C between two chunks.
#include <signal.h>

#include <QJsonArray>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <utility>

#include "tests/cli/cli_fixture.h"

namespace {

using namespace std::chrono_literals;

// What the controller holds after a whole update of `data`: the data, then
// the file's CRC and the zero bytes that fill the last block.
void ExpectFlashHolds(const VirtualController& controller, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> flash = controller.Flash();
    ASSERT_GE(flash.size(), data.size() + 2);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));
}

TEST_F(CliTest, UpdateInEitherLanguage) {
    struct Case {
        const char* language;
        std::vector<std::string> lines;
        std::string progress;
        std::string notice;
    };
    const Case cases[] = {
        {"en",
         {"******************* Device *******************",
          "Controller          \"QOR-ZUMEK-BOOT\"", "The serial number   1",
          "Boot version        1.00", "Application version (application is not loaded)",
          "******************* Update *******************", "The update file           \"fw.LDR\"",
          "Application version       1.30",
          // The monitor sees the new application, and the check confirms it.
          "******** Controller is connected *************",
          "Controller          \"QOR-ZUMEK-APPL\"", "The serial number   1",
          "Boot version        1.00", "Application version 1.30",
          "The controller runs firmware version 1.30"},
         "Firmware update: 100 % (200 of 200 bytes)\n",
         "The device is updated to version 1.30\n"},
        {"ru",
         {"**************** Устройство ****************", "Контроллер        \"QOR-ZUMEK-BOOT\"",
          "Серийный номер    1", "Версия загрузчика 1.00",
          "Версия приложения (Приложение не загружено)",
          "**************** Обновление ****************", "Файл обновления   \"fw.LDR\"",
          "Версия приложения 1.30", "********** Контроллер подключен *********",
          "Контроллер        \"QOR-ZUMEK-APPL\"", "Серийный номер    1", "Версия загрузчика 1.00",
          "Версия приложения 1.30", "Контроллер запустил прошивку версии 1.30"},
         "Обновление программного обеспечения: 100 % (200 из 200 байт)\n",
         "Устройство обновлено до версии 1.30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const VirtualController controller;
        const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 200));
        const CliRun run = Run(controller, {"update", file, "--lang", c.language});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, Lines(c.lines) + c.notice);
        // Not a terminal: plain progress lines, the last one full.
        EXPECT_TRUE(Contains(run.err, c.progress)) << run.err;
        ExpectFlashHolds(controller, FirmwareData(130, 200));
        // The command line keeps no settings: the file's folder is not
        // remembered beside the program as the window remembers it.
        EXPECT_FALSE(std::filesystem::exists(TOUCHFLASH_CLI ".ini"));
    }
}

// The time (ms, on the exchange log's clock) of the first exchange-log line
// after line `from` that holds `what`, and that line's index; -1 when none.
std::pair<long, long> ExchangeLineAfter(const std::vector<std::string>& lines, long from,
                                        const std::string& what) {
    for (long i = from + 1; i < static_cast<long>(lines.size()); ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (Contains(line, what)) {
            unsigned seconds = 0;
            unsigned ms = 0;
            if (std::sscanf(line.c_str(), "%u.%u", &seconds, &ms) == 2) {
                return {static_cast<long>(seconds) * 1000 + ms, i};
            }
        }
    }
    return {-1, -1};
}

// The command line reads a restarting controller itself: the image follows
// the refused first block as soon as the boot loader answers (here after the
// answer deadline of the read the absent controller missed), not after the
// monitor's 2 s hold-off.
TEST_F(CliTest, UpdateFromTheApplicationReadsTheRestartedControllerAtOnce) {
    const VirtualController controller(
        {"start_mode = app", "app.app_version = 120", "restart_ms = 300"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 64));
    const CliRun run = Run(controller, {"update", file, "--log", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectFlashHolds(controller, FirmwareData(130, 64));

    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
        lines.push_back(line);
    }
    const auto refusal = ExchangeLineAfter(lines, -1, "< CMD:FD");
    ASSERT_GE(refusal.second, 0) << run.err;
    const auto image = ExchangeLineAfter(lines, refusal.second, "> CMD:82 OFFSET:0000");
    ASSERT_GE(image.second, 0) << run.err;
    EXPECT_GE(image.first - refusal.first, 300);
    EXPECT_LT(image.first - refusal.first, 1500);
}

TEST_F(CliTest, UpdateAsJson) {
    const VirtualController controller;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 200));
    const CliRun run = Run(controller, {"update", file, "--json", "--lang", "en"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<QJsonObject> objects = ParseJsonLines(run.out);
    const std::vector<QJsonObject> progress = Events(objects, "progress");
    // The start, then one event per chunk: 200 data bytes and the block after them.
    ASSERT_EQ(progress.size(), 1u + 8u);
    EXPECT_EQ(progress.front().value("bytes").toInt(), 0);
    EXPECT_EQ(progress.back().value("bytes").toInt(), 200);
    EXPECT_EQ(progress.back().value("total").toInt(), 200);
    EXPECT_EQ(progress.back().value("percent").toInt(), 100);
    EXPECT_EQ(Text(progress.front(), "caption"), "Firmware update");
    const std::vector<QJsonObject> log = Events(objects, "log");
    ASSERT_EQ(log.size(), 14u);
    EXPECT_EQ(Text(log.back(), "text"), "The controller runs firmware version 1.30");
    // The status line while the new firmware is checked.
    bool checking = false;
    for (const QJsonObject& status : Events(objects, "status")) {
        checking = checking || Text(status, "text") == "Checking the new firmware…";
    }
    EXPECT_TRUE(checking);
    EXPECT_EQ(Text(JsonResult(run), "text"), "The device is updated to version 1.30");
}

TEST_F(CliTest, UpdateOfARunningApplicationWaitsForItsRestart) {
    const VirtualController controller({"start_mode = app", "app.app_version = 120"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 100));
    const CliRun run = Run(controller, {"update", file, "--lang", "en"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The monitor announced the controller again in its boot loader.
    EXPECT_TRUE(Contains(run.out,
                         "******** Controller is connected *************\n"
                         "Controller          \"QOR-ZUMEK-BOOT\"\n"))
        << run.out;
    EXPECT_TRUE(Contains(run.out, "The device is updated to version 1.30\n"));
    ExpectFlashHolds(controller, FirmwareData(130, 100));
}

TEST_F(CliTest, QuestionOnATerminal) {
    SKIP_AGAINST_WINDOWS_PROGRAM("a Linux pseudo-terminal is no Windows console");
    struct Case {
        const char* answer;
        int code;
    };
    for (const Case c :
         {Case{"y", 0}, Case{"n", 5}, Case{"", 5}, Case{"да", 0}, Case{kCtrlC, 130}}) {
        SCOPED_TRACE(c.answer);
        const VirtualController controller({"start_mode = app", "app.app_version = 131"});
        const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 2000));
        const CliRun run = RunCliOnTerminal(
            CliLaunch{{"update", file, "--lang", "en"}, {controller.Environment()}}, {c.answer});
        EXPECT_EQ(run.exitCode, c.code) << run.out;
        EXPECT_TRUE(Contains(run.out,
                             "Are you trying to download an older version than the "
                             "device\r\nContinue? [y/N] "))
            << run.out;
        if (c.code == 0) {
            // A bar redrawn in place, with bytes and the time left.
            EXPECT_TRUE(Contains(run.out, "\rFirmware update [")) << run.out;
            EXPECT_TRUE(Contains(run.out, "2000/2000 bytes")) << run.out;
            EXPECT_TRUE(Contains(run.out, " left")) << run.out;
            ExpectFlashHolds(controller, FirmwareData(130, 2000));
        } else if (c.code == 5) {
            EXPECT_TRUE(Contains(run.out,
                                 "Are you trying to download an older version than the "
                                 "device: answered no"))
                << run.out;
            EXPECT_TRUE(controller.Flash().empty());
        } else {
            // Ctrl+C while the question waits: no answer, nothing written.
            EXPECT_TRUE(Contains(run.out, "Interrupted after 0 bytes written")) << run.out;
            EXPECT_TRUE(controller.Flash().empty());
        }
    }
}

TEST_F(CliTest, CtrlCStopsBetweenTwoChunks) {
    const VirtualController controller;
    const std::vector<uint8_t> data = FirmwareData(130, 8182);
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 8182));
    CliProcess update(
        CliLaunch{{"update", file, "--json", "--lang", "en"}, {controller.Environment()}});
    std::string line;
    bool under_way = false;
    while (!under_way && update.ReadLine(line, 20s)) {
        under_way = Contains(line, "\"bytes\":1024,");
    }
    ASSERT_TRUE(under_way);
    update.Signal(SIGINT);
    const CliRun run = update.Wait();
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_TRUE(Contains(run.err, "Stopping before the next chunk")) << run.err;

    const std::vector<QJsonObject> objects = ParseJsonLines(run.out);
    const std::vector<QJsonObject> progress = Events(objects, "progress");
    ASSERT_FALSE(progress.empty());
    const int written = progress.back().value("bytes").toInt();
    EXPECT_GE(written, 1024);
    EXPECT_LT(written, 8182);
    EXPECT_EQ(Text(JsonResult(run), "text"),
              "Interrupted after " + std::to_string(written) +
                  " bytes written: the controller is in its boot loader without working firmware; "
                  "update it again");
    // Every chunk the controller got is whole and in its place; none came
    // after the last one reported.
    const std::vector<uint8_t> flash = controller.Flash();
    EXPECT_EQ(flash.size(), static_cast<std::size_t>(written));
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), data.begin()));
}

// A boot loader that does not check its image runs the file's version though
// a chunk's answer was lost (offset 0) or damaged (another offset): the
// update ends with its own code and text, never as a success, and its record
// says so.
TEST_F(CliTest, AnUnacknowledgedChunkEndsIncompleteWithCode12) {
    struct Case {
        const char* fault;
        const char* offsets;
    };
    for (const Case& c : {Case{"fault = 0x82 1 0 1", "0"}, Case{"fault = 0x82 2 3 1", "96"}}) {
        SCOPED_TRACE(c.fault);
        const std::string text =
            std::string("Written, but 1 chunks were not acknowledged (offsets ") + c.offsets +
            "): the image may be incomplete; update again";
        for (const bool json : {true, false}) {
            const VirtualController controller;
            controller.AddLines({"boot_checks_image = 0", "unmarked_app_version = 130", c.fault});
            const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 200));
            std::vector<std::string> words = {"update", file, "--lang", "en"};
            if (json) {
                words.emplace_back("--json");
            }

            const CliRun run = Run(controller, words);

            EXPECT_EQ(run.exitCode, 12) << run.err;
            if (!json) {
                EXPECT_TRUE(Contains(run.err, text + "\n")) << run.err;
                EXPECT_FALSE(Contains(run.out, "updated")) << run.out;
                continue;
            }
            const QJsonObject result = JsonResult(run);
            EXPECT_EQ(Text(result, "text"), text);
            const QJsonObject record = result.value("record").toObject();
            EXPECT_EQ(Text(record, "outcome"), "incomplete");
            EXPECT_EQ(Text(record, "result_text"), text);
            EXPECT_EQ(record.value("forgiven_writes").toArray().size(), 1);
            // The controller runs the version all the same.
            EXPECT_EQ(Text(record.value("after").toObject(), "app_version"), "1.30");
        }
    }
}

}  // namespace
