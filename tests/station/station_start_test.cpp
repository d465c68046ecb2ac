// A station's start: a file it cannot take ends it before anything, with no
// word on the log; its settings refused in their order (the logs' folder, its
// own program, the history) with the code and text each has.
#include "station/station_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/settings/temp_folder.h"
#include "tests/texts/language_guard.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// Counts what reaches the log.
class CountingShell final : public Shell {
  public:
    void AppendLogLine(const std::string&) override { ++lines; }
    int lines = 0;
};

class StationStart : public testing::Test {
  protected:
    void SetUp() override {
        SetLanguageIndex(kLanguageEnglish);
        InstallShell(&shell);
    }
    void TearDown() override { InstallShell(nullptr); }

    // Settings that pass every check: a program, a history that can be written.
    StationSettings Passing() const {
        StationSettings settings;
        settings.setup.program = "/bin/true";
        settings.historyPath = folder.File("history/history.sqlite");
        return settings;
    }

    const LanguageGuard language;
    CountingShell shell;
    TempFolder folder;
};

TEST_F(StationStart, AFileItCannotTakeEndsItWithoutAWordOnTheLog) {
    const std::string missing = folder.File("missing.LDR");
    const std::string damaged = folder.File("damaged.LDR");
    std::ofstream(damaged) << "no firmware";
    for (const std::string& file : {missing, damaged}) {
        SCOPED_TRACE(file);
        const StationFile read = ReadStationFile(file, {});
        ASSERT_TRUE(read.refused);
        EXPECT_EQ(read.refused->code, ExitCode::kFileRefused);
        EXPECT_EQ(read.refused->text, FileRefusalText(read.load.refusal, file));
        EXPECT_FALSE(read.held.IsOpen());
        EXPECT_EQ(shell.lines, 0);
        // The front end's shell is back.
        EXPECT_EQ(&CurrentShell(), &shell);
    }
}

TEST_F(StationStart, SettingsAreRefusedInTheirOrder) {
    // A file where each folder would be.
    std::ofstream(folder.File("logs")) << "";
    std::ofstream(folder.File("state")) << "";
    const std::string unwritableHistory = folder.File("state/history.sqlite");
    const struct {
        const char* what;
        std::string logFolder;
        std::string program;
        std::string historyPath;
        ExitCode code;
        std::string textStart;
    } cases[] = {
        {"the logs' folder", folder.File("logs"), "", unwritableHistory, ExitCode::kFileRefused,
         "The station does not start: its communication logs cannot be written into " +
             folder.File("logs")},
        {"its own program", "", "", unwritableHistory, ExitCode::kLinkFailure,
         SelectText(kTextStationCannotStart)},
        {"the history", folder.File("new-logs"), "/bin/true", unwritableHistory,
         ExitCode::kFileRefused,
         "The station does not start: its update history cannot be written ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StationSettings settings = Passing();
        settings.setup.logFolder = c.logFolder;
        settings.setup.program = c.program;
        settings.historyPath = c.historyPath;
        const std::optional<StationSummary> refused = CheckStationSettings(settings);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, c.code);
        EXPECT_EQ(refused->text.substr(0, c.textStart.size()), c.textStart) << refused->text;
    }
    // The folder for the logs was made on the way.
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("new-logs")));
    EXPECT_FALSE(CheckStationSettings(Passing()));
}

}  // namespace
