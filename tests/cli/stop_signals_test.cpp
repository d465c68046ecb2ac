// touchflash-cli stopped by a closed terminal (SIGHUP), SIGTERM or a closed
// pipe (SIGPIPE): an update stops before its next chunk and still says how it
// ended, on standard error when standard output is gone; a short command
// whose output nobody reads ends normally; a watch ends as on Ctrl+C.
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "history/history_store.h"
#include "tests/cli/cli_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kDataSize = 8182;
constexpr const char* kStopping = "Stopping before the next chunk";

// Reads standard output until the update has written its first kilobyte.
bool ReadUntilUnderWay(CliProcess& update) {
    std::string line;
    while (update.ReadLine(line, 20s)) {
        if (Contains(line, "\"bytes\":1024,")) {
            return true;
        }
    }
    return false;
}

// The JSON lines among other text (standard error also has the notice).
std::vector<QJsonObject> JsonLinesIn(const std::string& text) {
    std::istringstream in(text);
    std::string objects;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('{')) {
            objects += line + "\n";
        }
    }
    return ParseJsonLines(objects);
}

// The bytes an "Interrupted after N bytes written" result says; -1 if it does not.
int BytesSaidWritten(const std::string& text) {
    int written = -1;
    if (std::sscanf(text.c_str(), "Interrupted after %d bytes written;", &written) != 1) {
        return -1;
    }
    return written;
}

// The controller holds exactly the chunks it was sent, each whole and in its
// place: from the first kilobyte on, and none after the stop.
void ExpectFlashStopsAt(const VirtualController& controller, int written) {
    EXPECT_GE(written, 1024);
    EXPECT_LT(written, static_cast<int>(kDataSize));
    const std::vector<uint8_t> flash = controller.Flash();
    const std::vector<uint8_t> data = FirmwareData(130, kDataSize);
    EXPECT_EQ(flash.size(), static_cast<std::size_t>(written));
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), data.begin()));
}

TEST_F(CliTest, HangUpAndTerminationStopBetweenTwoChunksWithTheirOwnCodes) {
    SKIP_AGAINST_WINDOWS_PROGRAM("SIGHUP and SIGTERM are no console events under wine");
    struct Case {
        int signal;
        int code;
    };
    for (const Case c : {Case{SIGHUP, 129}, Case{SIGTERM, 130}}) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal);
        const VirtualController controller;
        const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, kDataSize));
        CliProcess update(
            CliLaunch{{"update", file, "--json", "--lang", "en"}, {controller.Environment()}});
        ASSERT_TRUE(ReadUntilUnderWay(update));
        update.Signal(c.signal);
        const CliRun run = update.Wait();
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        EXPECT_TRUE(Contains(run.err, kStopping)) << run.err;
        const QJsonObject result = JsonResult(run);
        const int written = BytesSaidWritten(Text(result, "text"));
        EXPECT_EQ(Text(result.value("record").toObject(), "outcome"), "interrupted");
        const std::vector<QJsonObject> progress = Events(ParseJsonLines(run.out), "progress");
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().value("bytes").toInt(), written);
        ExpectFlashStopsAt(controller, written);
    }
}

// A closing terminal may hang up more than once (the kernel, then the shell
// passing it on). The second comes once the first was handled, while the
// stopped update cannot have ended yet (another program holds the history, so
// its record waits): it ends nothing early.
TEST_F(CliTest, ASecondHangUpDoesNotCutTheEndShort) {
    SKIP_AGAINST_WINDOWS_PROGRAM("SIGHUP is no console event under wine");
    const TempFolder folder;
    const std::string history = folder.File("history.sqlite");
    HistoryStore made;
    ASSERT_TRUE(made.Open(history).Ok());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(history.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const VirtualController controller;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, kDataSize));
    CliProcess update(CliLaunch{{"update", file, "--json", "--lang", "en", "--history", history},
                                {controller.Environment()}});
    ASSERT_TRUE(ReadUntilUnderWay(update));
    update.Signal(SIGHUP);
    // The first one has been handled once its notice is out.
    ASSERT_TRUE(WaitUntil([&] { return Contains(update.ErrorSoFar(), kStopping); }))
        << update.ErrorSoFar();
    update.Signal(SIGHUP);
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    const CliRun run = update.Wait();
    EXPECT_EQ(run.exitCode, 129) << run.err;
    const QJsonObject result = JsonResult(run);
    EXPECT_TRUE(result.value("history_warning").isUndefined()) << run.out;
    ExpectFlashStopsAt(controller, BytesSaidWritten(Text(result, "text")));
    std::vector<UpdateRecord> kept;
    ASSERT_TRUE(made.Read({}, kept).Ok());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::string(OutcomeWord(kept[0].result)), "interrupted");
}

TEST_F(CliTest, ClosedStandardOutputStopsTheUpdateAndTheResultGoesToStandardError) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "a closed pipe is no signal on Windows; the POSIX stop by SIGPIPE is tested on Linux");
    const VirtualController controller;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, kDataSize));
    CliProcess update(
        CliLaunch{{"update", file, "--json", "--lang", "en"}, {controller.Environment()}});
    ASSERT_TRUE(ReadUntilUnderWay(update));
    // As `| head` ending: the next progress line meets a closed pipe.
    update.CloseOutput();
    const CliRun run = update.Wait();
    EXPECT_EQ(run.exitCode, 141) << run.err;
    EXPECT_TRUE(Contains(run.err, kStopping)) << run.err;
    const std::vector<QJsonObject> said = JsonLinesIn(run.err);
    ASSERT_EQ(said.size(), 1u) << run.err;
    EXPECT_EQ(Text(said[0], "event"), "result");
    EXPECT_EQ(said[0].value("code").toInt(), 141);
    const int written = BytesSaidWritten(Text(said[0], "text"));
    EXPECT_EQ(said[0].value("record").toObject().value("bytes_written").toInt(), written);
    ExpectFlashStopsAt(controller, written);
}

// The terminal closes with the program's standard output and error on it:
// nothing is left to say the result on, and the program neither blocks nor
// dies; the history still gets the update's record.
TEST_F(CliTest, HungUpTerminalEndsTheUpdateWithItsRecordKept) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "a Linux pseudo-terminal's hang-up is no console close under wine");
    const TempFolder folder;
    const std::string history = folder.File("history.sqlite");
    const VirtualController controller;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, kDataSize));
    CliProcess update(CliLaunch{{"update", file, "--json", "--lang", "en", "--history", history},
                                {controller.Environment()}},
                      CliOutput::kTerminal);
    ASSERT_TRUE(ReadUntilUnderWay(update));
    update.CloseOutput();
    // What the shell of a closed terminal passes on to its commands (the
    // program is not the terminal's session, so the kernel sends it nothing).
    update.Signal(SIGHUP);
    const CliRun run = update.Wait();
    EXPECT_EQ(run.exitCode, 129);

    HistoryStore store;
    ASSERT_TRUE(store.Open(history).Ok());
    std::vector<UpdateRecord> kept;
    ASSERT_TRUE(store.Read({}, kept).Ok());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::string(OutcomeWord(kept[0].result)), "interrupted");
    EXPECT_EQ(BytesSaidWritten(kept[0].shownText), static_cast<int>(kept[0].bytesWritten));
    ExpectFlashStopsAt(controller, static_cast<int>(kept[0].bytesWritten));
}

TEST_F(CliTest, ShortCommandsIntoAClosedPipeEndWithTheirOwnCode) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;  // the result, on standard error for want of standard output
    };
    const Case cases[] = {
        {{"list"}, 0, "Bridges found: 1\n"},
        {{"list", "--json"}, 0, "\"event\":\"result\",\"code\":0,\"text\":\"Bridges found: 1\"}\n"},
        {{"info"}, 0, "Controller \"QOR-ZUMEK-BOOT\" is connected\n"},
        {{"--help"}, 0, ""},
        {{"info", "--device", "TF-NONE"}, 8, "No bridge matches --device \"TF-NONE\""},
    };
    const VirtualController controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--lang", "en"});
        const CliRun run = RunCliIntoClosedPipe(CliLaunch{args, {controller.Environment()}});
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
    }
}

TEST_F(CliTest, HangUpOrTerminationEndsAWatchAsCtrlCDoes) {
    SKIP_AGAINST_WINDOWS_PROGRAM("SIGHUP and SIGTERM are no console events under wine");
    const VirtualController controller;
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        CliProcess watch(CliLaunch{{"watch", "--lang", "en"}, {controller.Environment()}});
        std::string line;
        bool announced = false;
        while (!announced && watch.ReadLine(line, 10s)) {
            announced = Contains(line, "is connected");
        }
        ASSERT_TRUE(announced);
        watch.Signal(signal);
        const CliRun run = watch.Wait();
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

}  // namespace
