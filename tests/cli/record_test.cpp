// The update's record as the command line keeps it: begun at the first
// write, so that a killed update leaves it unfinished; completed before a
// second Ctrl+C ends the program; its code the exit code of every outcome;
// the controller's serial after the update; a history that is missing or
// cannot be written; root with a user's HOME.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/account_home.h"
#include "history/history_store.h"
#include "sim/ldr_file.h"
#include "tests/cli/cli_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kDataSize = 8182;

class CliRecord : public CliTest {
  protected:
    std::vector<UpdateRecord> Records() const {
        HistoryStore store;
        std::vector<UpdateRecord> records;
        EXPECT_TRUE(store.OpenForReading(history).Ok());
        EXPECT_TRUE(store.Read({}, records).Ok());
        return records;
    }
    CliLaunch UpdateLaunch(const VirtualController& controller, const std::string& file) const {
        return CliLaunch{{"update", file, "--json", "--lang", "en", "--history", history},
                         {controller.Environment()}};
    }

    TempFolder folder;
    const std::string history = folder.File("history.sqlite");
};

// Reads standard output until the update says it has written `bytes`.
bool ReadUntilWritten(CliProcess& update, int bytes) {
    std::string line;
    while (update.ReadLine(line, 20s)) {
        const std::size_t at = line.find("\"bytes\":");
        if (at != std::string::npos && std::stoi(line.substr(at + 8)) >= bytes) {
            return true;
        }
    }
    return false;
}

TEST_F(CliRecord, AKilledUpdateLeavesItsRecordUnfinishedWithTheBytesLastNoted) {
    const VirtualController controller;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, kDataSize));
    CliProcess update(UpdateLaunch(controller, file));
    ASSERT_TRUE(ReadUntilWritten(update, 2048));
    update.Signal(SIGKILL);
    EXPECT_EQ(update.Wait().exitCode, -1);

    const std::vector<UpdateRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    const UpdateRecord& r = records[0];
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(std::string(OutcomeWord(r)), "unfinished");
    EXPECT_EQ(r.uuid.size(), 36u);
    // Noted every few chunks: at least the first kilobytes, never more than went out.
    EXPECT_GE(r.bytesWritten, 1024u);
    EXPECT_LE(r.bytesWritten, controller.Flash().size());
    EXPECT_EQ(r.before.serialNumber, 1u);
    EXPECT_FALSE(r.fileSha256.empty());
    const CliRun listed = Run(
        controller, {"history", "--history", history, "--lang", "en", "--outcome", "unfinished"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_TRUE(Contains(listed.out, "unfinished")) << listed.out;
}

// Ctrl+C, then Ctrl+C again while the stopped update still waits for the
// controller's answer: the program ends at once, as the signal ends it, but
// only once the record says the update was interrupted.
TEST_F(CliRecord, ASecondCtrlCEndsTheUpdateOnlyAfterItsRecord) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "a second SIGINT is not passed on by wine as a second console Ctrl+C");
    const VirtualController controller({"answer_ms = 300"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, kDataSize));
    CliProcess update(UpdateLaunch(controller, file));
    ASSERT_TRUE(ReadUntilWritten(update, 64));
    update.Signal(SIGINT);
    ASSERT_TRUE(WaitUntil([&] { return Contains(update.ErrorSoFar(), "Stopping"); }))
        << update.ErrorSoFar();
    update.Signal(SIGINT);
    const CliRun run = update.Wait();
    EXPECT_EQ(run.exitCode, -1) << "ended by the second signal; " << run.err;
    EXPECT_TRUE(Events(ParseJsonLines(run.out), "result").empty()) << run.out;

    const std::vector<UpdateRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].finished);
    EXPECT_EQ(records[0].code, 130);
    EXPECT_EQ(std::string(OutcomeWord(records[0])), "interrupted");
    EXPECT_GE(records[0].bytesWritten, 0u);
    EXPECT_LE(records[0].bytesWritten, controller.Flash().size());
}

// Each outcome's record carries the code the command line exits with, and
// its word beside it, in the history and in the JSON result.
TEST_F(CliRecord, EveryOutcomesRecordHasItsExitCode) {
    SKIP_AGAINST_WINDOWS_PROGRAM("SIGHUP is no console event under wine");
    sim::LdrContents otherVersion;
    otherVersion.appVersion = 130;
    otherVersion.data = sim::MarkedFirmwareData(124, 100);  // runs 1.24 once written
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<uint8_t> file;
        int signal;
        int code;
        const char* outcome;
    } cases[] = {
        {"updated", {}, FirmwareFile(130, 100), 0, 0, "updated"},
        {"not confirmed", {}, sim::BuildLdrFile(otherVersion), 0, 9, "not-confirmed"},
        {"link failure", {"unplug_after_chunks = 2"}, FirmwareFile(130, 100), 0, 1, "link-failure"},
        {"Ctrl+C", {}, FirmwareFile(130, kDataSize), SIGINT, 130, "interrupted"},
        {"hang-up", {}, FirmwareFile(130, kDataSize), SIGHUP, 129, "interrupted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(history);
        const VirtualController controller(c.lines);
        const std::string file = controller.WriteFile("fw.LDR", c.file);
        CliProcess update(UpdateLaunch(controller, file));
        if (c.signal != 0) {
            ASSERT_TRUE(ReadUntilWritten(update, 256));
            update.Signal(c.signal);
        }
        const CliRun run = update.Wait();
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        const QJsonObject record = JsonResult(run).value("record").toObject();
        EXPECT_EQ(record.value("result_code").toInt(-1), c.code);
        EXPECT_EQ(Text(record, "outcome"), c.outcome);
        const std::vector<UpdateRecord> records = Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, c.code);
        EXPECT_EQ(std::string(OutcomeWord(records[0])), c.outcome);
        EXPECT_EQ(records[0].uuid, Text(record, "uuid"));
    }
}

// A boot loader that reports serial 0 under an application that reports
// 4711: the record keeps both, and either finds it.
TEST_F(CliRecord, TheSerialAfterTheUpdateFindsTheRecord) {
    const VirtualController controller({"boot.serial_number = 0", "app.serial_number = 4711"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 100));
    const CliRun run = Run(controller, {"update", file, "--history", history});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* serial : {"4711", "0"}) {
        const CliRun found = Run(controller, {"history", "--history", history, "--lang", "en",
                                              "--json", "--serial", serial});
        const std::vector<QJsonObject> records = Events(ParseJsonLines(found.out), "record");
        ASSERT_EQ(records.size(), 1u) << serial;
        EXPECT_EQ(records[0].value("before").toObject().value("serial_number").toInt(), 0);
        EXPECT_EQ(records[0].value("after").toObject().value("serial_number").toInt(), 4711);
    }
    const CliRun csv = Run(controller, {"history", "--history", history, "--csv"});
    EXPECT_TRUE(Contains(csv.out, ",serial_number_after,")) << csv.out;
}

TEST_F(CliRecord, HistoryOfAMissingFileSaysSoAndCreatesNothing) {
    const VirtualController controller;
    const std::string typo = folder.File("histroy.sqlite");
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{}, {"--stats"}, {"--export", folder.File("x")}}) {
        std::vector<std::string> args = {"history", "--history", typo, "--lang", "en"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun run = Run(controller, args);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_TRUE(Contains(run.err, "There is no update history at " + typo)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(typo));
        EXPECT_FALSE(std::filesystem::exists(folder.File("x")));
    }
}

// With --require-record a history that cannot be written stops the update
// before anything is written; without it, the update warns (as ever).
TEST_F(CliRecord, RequireRecordRefusesAnUnwritableHistoryBeforeWriting) {
    const VirtualController controller;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 100));
    WriteBytes(folder.File("state"), "a file where the folder should be");
    const std::string blocked = folder.File("state/history.sqlite");
    const CliRun run =
        Run(controller, {"update", file, "--require-record", "--lang", "en", "--history", blocked});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_TRUE(Contains(run.err, "--require-record")) << run.err;
    EXPECT_TRUE(controller.Flash().empty());
    const CliRun fine = Run(controller, {"update", file, "--require-record", "--history", history});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(Records().size(), 1u);
}

// Root with a user's HOME (sudo -E): nothing is created in that home.
TEST_F(CliRecord, RootWithAUsersHomeLeavesThatHomeAlone) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const std::string home = folder.File("user");
    std::filesystem::create_directories(home);
    ASSERT_EQ(chown(home.c_str(), 1000, 1000), 0);
    const std::string rootsHistory = AccountHome(0) + "/.local/state/touchflash/history.sqlite";
    const bool rootHadOne = std::filesystem::exists(rootsHistory);
    const VirtualController controller;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 100));
    const CliRun run = RunCli(CliLaunch{
        {"update", file, "--json", "--lang", "en"},
        {controller.Environment(), "HOME=" + home, "XDG_STATE_HOME=", "TOUCHFLASH_HISTORY="}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(home));
    EXPECT_TRUE(std::filesystem::exists(rootsHistory));
    if (!rootHadOne) {
        std::filesystem::remove(rootsHistory);
    }
}

}  // namespace
