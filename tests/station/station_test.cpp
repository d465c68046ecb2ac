// touchflash-cli station against several virtual bridges: each controller
// updated, skipped or refused and recorded, a bridge plugged in while it
// runs, a failed one taken again only once it was unplugged, and Ctrl+C.
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "base/sha256.h"
#include "history/history_store.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/terminal_screen.h"

namespace {

using namespace std::chrono_literals;

// Bridge N with its own state file, USB serial number "TF-000<N+1>", a
// controller with serial number 11 + N, and a node that can be locked.
std::vector<std::string> BridgeLines(const VirtualController& controller, int bridge,
                                     const std::vector<std::string>& keys) {
    const std::string prefix = bridge == 0 ? "" : "bridge" + std::to_string(bridge) + ".";
    const std::string node = controller.WriteFile("hidraw" + std::to_string(bridge), {});
    std::vector<std::string> lines = {
        prefix + "state_file = " +
            (bridge == 0 ? "state.txt" : "state" + std::to_string(bridge) + ".txt"),
        prefix + "bridge_serial = TF-000" + std::to_string(bridge + 1),
        prefix + "bridge_path = " + node,
        prefix + "restart_ms = 50",
        prefix + "idle_start_ms = 300",
        prefix + "app.serial_number = " + std::to_string(11 + bridge),
        prefix + "boot.serial_number = " + std::to_string(11 + bridge),
    };
    for (const std::string& key : keys) {
        lines.push_back(prefix + key);
    }
    return lines;
}

// The path the program names bridge `bridge` by: the Linux stand-in's node,
// or the Windows stand-in's interface file beside its configuration.
std::string BridgePath(const VirtualController& controller, int bridge) {
    const std::string number = std::to_string(bridge);
    return AgainstWindowsProgram()
               ? controller.FolderFile("controller.conf.interfaces\\bridge" + number)
               : controller.FolderFile("hidraw" + number);
}

// A file's path as the program records it: as given, or as wine shows a
// Linux path to the Windows program (Z:\tmp\...).
std::string RecordedPath(std::string path) {
    if (!AgainstWindowsProgram()) {
        return path;
    }
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

std::vector<uint8_t> ToBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string Sha256Of(const std::vector<uint8_t>& bytes) {
    return FormatSha256(ComputeSha256(bytes));
}

// The units' lines without their duration, which varies; the station's
// first line, the file's, apart.
std::set<std::string> LinesWithoutDuration(const std::string& out) {
    static const std::regex duration(R"(  \d+\.\d s$)");
    std::set<std::string> lines;
    std::istringstream in(out);
    std::string first;
    std::getline(in, first);
    EXPECT_TRUE(first.starts_with("File ")) << first;
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(std::regex_search(line, duration)) << line;
        lines.insert(std::regex_replace(line, duration, ""));
    }
    return lines;
}

// The start of a unit's line: the station, the bay's label and its port
// (the virtual bridge's path, for a bay without a name), the bridge's path.
std::string UnitStart(const std::string& station, const std::string& path,
                      const std::string& label = {}) {
    return station + "  bay " + (label.empty() ? path : label) + "  port " + path + "  " + path;
}

class CliStation : public CliTest {
  protected:
    // The history's records, newest first.
    std::vector<QJsonObject> HistoryRecords(const VirtualController& controller) {
        const CliRun run = Run(controller, {"history", "--json", "--history", history});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return Events(ParseJsonLines(run.out), "record");
    }

    TempFolder folder;
    const std::string history = folder.File("history.sqlite");
};

TEST_F(CliStation, UpdatesSkipsAndRefusesEachControllerAndRecordsEveryOne) {
    const VirtualController controller;
    controller.AddLines({"bridges = 3"});
    controller.AddLines(BridgeLines(controller, 0, {"start_mode = app", "app.app_version = 120"}));
    controller.AddLines(BridgeLines(controller, 1, {"start_mode = app", "app.app_version = 130"}));
    controller.AddLines(BridgeLines(
        controller, 2, {"start_mode = app", "app.app_version = 120", "app.product_code = 9"}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    const CliRun run = Run(controller, {"station", file, "--count", "3", "--lang", "en",
                                        "--history", history, "--station", "line-1"});

    // A controller failed: the station's own code.
    EXPECT_EQ(run.exitCode, 11) << run.err;
    const std::string sha = "SHA-256 " + Sha256Of(FirmwareFile(130, 300));
    EXPECT_TRUE(
        run.out.starts_with("File " + file + "  version 1.30  product 1  type 2  " + sha + "\n"))
        << run.out;
    EXPECT_EQ(LinesWithoutDuration(run.out),
              (std::set<std::string>{
                  UnitStart("line-1", BridgePath(controller, 0)) +
                      "  USB \"TF-0001\"  controller 11  1.20 → 1.30  " + sha + "  updated",
                  UnitStart("line-1", BridgePath(controller, 1)) +
                      "  USB \"TF-0002\"  controller 12  1.30 → 1.30  " + sha +
                      "  skipped: the controller already runs this version",
                  UnitStart("line-1", BridgePath(controller, 2)) +
                      "  USB \"TF-0003\"  controller 13  1.20 → 1.30  " + sha +
                      "  failed: This update is not for this device",
              }));
    EXPECT_TRUE(Contains(run.err, "Passed: 1, failed: 1, skipped: 1\n")) << run.err;
    // Only the updated controller was written; the children held each
    // bridge's lock, the station none.
    const std::vector<uint8_t> data = FirmwareData(130, 300);
    const std::vector<uint8_t> flash = controller.Flash(0);
    ASSERT_GE(flash.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));
    EXPECT_TRUE(controller.Flash(1).empty());
    EXPECT_TRUE(controller.Flash(2).empty());

    // One record each, newest first: the skipped and the refused one by the
    // station, the update's by the update itself.
    std::map<int, QJsonObject> bySerial;
    for (const QJsonObject& record : HistoryRecords(controller)) {
        bySerial[record.value("before").toObject().value("serial_number").toInt()] = record;
    }
    ASSERT_EQ(bySerial.size(), 3u);
    EXPECT_EQ(Text(bySerial[11], "outcome"), "updated");
    EXPECT_EQ(bySerial[11].value("bytes_written").toInt(), 300 + 32);
    EXPECT_EQ(Text(bySerial[12], "outcome"), "skipped");
    EXPECT_EQ(Text(bySerial[12].value("after").toObject(), "app_version"), "1.30");
    EXPECT_EQ(bySerial[12].value("bytes_written").toInt(), 0);
    EXPECT_EQ(Text(bySerial[13], "outcome"), "not-updated");
    EXPECT_EQ(Text(bySerial[13], "result_text"), "This update is not for this device");
    EXPECT_TRUE(bySerial[13].value("after").isNull());
    // Each record's code is its unit's exit code.
    EXPECT_EQ(bySerial[11].value("result_code").toInt(-1), 0);
    EXPECT_EQ(bySerial[12].value("result_code").toInt(-1), 0);
    EXPECT_EQ(bySerial[13].value("result_code").toInt(-1), 4);
    for (auto& [serial, record] : bySerial) {
        EXPECT_EQ(Text(record.value("bridge").toObject(), "path"),
                  BridgePath(controller, serial - 11));
        EXPECT_EQ(Text(record.value("file").toObject(), "version"), "1.30");
        EXPECT_EQ(Text(record.value("file").toObject(), "sha256"), sha.substr(8));
    }

    // The history command shows the skipped one as such.
    const CliRun listed = Run(controller, {"history", "--lang", "en", "--history", history});
    EXPECT_TRUE(Contains(listed.out, "        12  1.30 → 1.30  fw.LDR  skipped\n")) << listed.out;
    EXPECT_TRUE(Contains(listed.out, "        13  1.20 → -  fw.LDR  not updated\n")) << listed.out;
}

// On a terminal each bay has a row of its own, rewritten in place; the
// board is taken away before the unit's line is written, and drawn again
// under it.
TEST_F(CliStation, OnATerminalEachBridgeHasALiveLine) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "draws on a pseudo-terminal, which the Windows program under wine does not take for a "
        "console");
    const VirtualController controller;
    controller.AddLines(BridgeLines(controller, 0, {}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 2000));
    const std::string node = controller.FolderFile("hidraw0");
    const CliRun run =
        RunCliOnTerminal(CliLaunch{{"station", file, "--count", "1", "--lang", "en", "--history",
                                    history, "--station", "line-1", "--bay", node + "=left"},
                                   {controller.Environment()}},
                         {});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(Contains(run.out,
                         "\rWaiting for controllers to update with fw.LDR (version 1.30); "
                         "Ctrl+C ends\x1b[K\r\n"))
        << run.out;
    // The bay's row under its label.
    EXPECT_TRUE(Contains(run.out, "\rleft  writing ")) << run.out;
    // The heading, the bay's row and the tally taken away: three lines.
    EXPECT_TRUE(Contains(run.out, "\x1b[3A\x1b[J" + UnitStart("line-1", node, "left") +
                                      "  USB \"TF-0001\"  controller 11  - → 1.30  SHA-256 " +
                                      Sha256Of(FirmwareFile(130, 2000)) + "  updated  "))
        << run.out;
    EXPECT_TRUE(Contains(run.out, "Passed: 1, failed: 0, skipped: 0\r\n")) << run.out;
}

// The most characters of a line of the board in `out`: each is written from
// the start of its row ("\r") to an erase of the rest of it ("\x1b[K"),
// which the unit's lines are not; colour codes take no place.
std::size_t WidestBoardLine(const std::string& out) {
    static const std::regex colour("\x1b\\[[0-9;]*m");
    static const std::regex line("\r([^\r\n]*)\x1b\\[K");
    const std::string plain = std::regex_replace(out, colour, "");
    std::size_t widest = 0;
    for (auto at = std::sregex_iterator(plain.begin(), plain.end(), line);
         at != std::sregex_iterator(); ++at) {
        const std::string text = (*at)[1].str();
        // Characters: every byte but UTF-8's continuation bytes.
        const auto characters = std::count_if(text.begin(), text.end(), [](char byte) {
            return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        });
        widest = std::max(widest, static_cast<std::size_t>(characters));
    }
    return widest;
}

// A station on a pseudo-terminal, its screen read as the terminal shows it.
class StationOnScreen {
  public:
    StationOnScreen(const CliLaunch& launch, int columns)
        : station_(launch, CliOutput::kTerminal, columns),
          screen_(static_cast<std::size_t>(columns)) {}
    // Reads the terminal until `shown` holds for its screen.
    bool WaitFor(const std::function<bool(const TerminalScreen&)>& shown) {
        const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
        while (!shown(screen_)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            const std::string bytes = station_.ReadOutput(50ms);
            fed_ += bytes.size();
            screen_.Feed(bytes);
        }
        return true;
    }
    CliRun Wait() {
        const CliRun run = station_.Wait();
        screen_.Feed(run.out.substr(fed_));
        return run;
    }
    const TerminalScreen& Screen() const { return screen_; }

  private:
    CliProcess station_;
    TerminalScreen screen_;
    std::size_t fed_ = 0;
};

// Three bays: one refused, one updated, one skipped. Each keeps its row in
// the order of the bays; the refused one's FAIL stays on its row while the
// next one writes and passes, and goes only once its bridge is unplugged;
// PASS is green, FAIL red; the tally counts them all.
TEST_F(CliStation, TheBoardKeepsARowPerBayAndAFailUntilItsBridgeIsUnplugged) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "draws on a pseudo-terminal, which the Windows program under wine does not take for a "
        "console");
    const VirtualController controller;
    controller.AddLines({"bridges = 3", "plug_file = plugs.txt"});
    controller.AddLines(BridgeLines(controller, 0, {"start_mode = app", "app.product_code = 9"}));
    controller.AddLines(BridgeLines(controller, 1, {"answer_ms = 20"}));
    controller.AddLines(BridgeLines(controller, 2, {"start_mode = app", "app.app_version = 130"}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 2000));
    StationOnScreen station(CliLaunch{{"station", file, "--count", "4", "--lang", "en", "--history",
                                       history, "--station", "line-1"},
                                      {controller.Environment(), "NO_COLOR=", "TERM=xterm"}},
                            120);
    const std::string node = controller.FolderFile("hidraw");
    const auto row = [&node](const TerminalScreen& screen, int bay) {
        return screen.LineStarting(node + std::to_string(bay) + "  ");
    };
    const std::string fail = "FAIL: This update is not for this device";

    ASSERT_TRUE(station.WaitFor([&](const TerminalScreen& screen) {
        return row(screen, 0) == node + "0  " + fail &&
               row(screen, 1).starts_with(node + "1  writing ");
    })) << Lines(station.Screen().Lines());
    // The rows in the order of the bays, between the heading and the tally.
    {
        const std::vector<std::string> lines = station.Screen().Lines();
        const auto heading = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.starts_with("Waiting for controllers");
        });
        ASSERT_LE(std::distance(heading, lines.end()), 6) << Lines(lines);
        EXPECT_EQ(heading[1], node + "0  " + fail);
        EXPECT_TRUE(heading[2].starts_with(node + "1  writing ")) << heading[2];
        EXPECT_EQ(heading[3], node + "2  skipped: the controller already runs this version");
        EXPECT_TRUE(heading[4].starts_with("Passed 0  failed 1  skipped 1  first pass 0 %  "))
            << heading[4];
    }
    ASSERT_TRUE(station.WaitFor([&](const TerminalScreen& screen) {
        return row(screen, 1) == node + "1  PASS";
    })) << Lines(station.Screen().Lines());
    EXPECT_EQ(row(station.Screen(), 0), node + "0  " + fail);
    EXPECT_EQ(station.Screen().ColourOf(node + "1  ", "PASS"), 32);
    EXPECT_EQ(station.Screen().ColourOf(node + "0  ", "FAIL"), 31);
    EXPECT_EQ(station.Screen().ColourOf(node + "2  ", "skipped"), 0);

    // Unplugged: its row waits; the others stay as they were.
    controller.WritePlugs("plugged = 0\n");
    ASSERT_TRUE(station.WaitFor([&](const TerminalScreen& screen) {
        return row(screen, 0) == node + "0  waiting";
    })) << Lines(station.Screen().Lines());
    EXPECT_EQ(row(station.Screen(), 1), node + "1  PASS");
    // Plugged in again: a unit of its own, refused again.
    controller.WritePlugs("plugged = 1\n");

    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 11) << run.out;
    const TerminalScreen& screen = station.Screen();
    EXPECT_LE(WidestBoardLine(run.out), 119u);
    // The last board stays above the summary.
    std::vector<std::string> lines = screen.Lines();
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    ASSERT_GE(lines.size(), 5u);
    const std::vector<std::string> board(lines.end() - 5, lines.end());
    EXPECT_EQ(board[0], node + "0  " + fail) << Lines(lines);
    EXPECT_EQ(board[1], node + "1  PASS") << Lines(lines);
    EXPECT_EQ(board[2], node + "2  skipped: the controller already runs this version");
    EXPECT_TRUE(board[3].starts_with("Passed 1  failed 2  skipped 1  first pass 33 %  "))
        << board[3];
    EXPECT_TRUE(board[3].ends_with(" units/h")) << board[3];
    EXPECT_EQ(board[4], "Passed: 1, failed: 2, skipped: 1");
    // Each unit's line above the board, as off a terminal (wrapped there).
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) { return line.starts_with("line-1  bay "); }),
              4)
        << Lines(lines);
}

// Without colour when NO_COLOR says so or the terminal is dumb; a narrow
// terminal's lines are cut, never wrapped.
TEST_F(CliStation, TheBoardHasNoColourWhenToldAndFitsANarrowTerminal) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "draws on a pseudo-terminal, which the Windows program under wine does not take for a "
        "console");
    for (const std::vector<std::string>& env :
         {std::vector<std::string>{"NO_COLOR=1", "TERM=xterm"},
          std::vector<std::string>{"NO_COLOR=", "TERM=dumb"}}) {
        SCOPED_TRACE(env[0] + " " + env[1]);
        const VirtualController controller;
        controller.AddLines(
            BridgeLines(controller, 0, {"start_mode = app", "app.product_code = 9"}));
        const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
        std::vector<std::string> environment = env;
        environment.push_back(controller.Environment());
        StationOnScreen station(
            CliLaunch{{"station", file, "--count", "1", "--lang", "en", "--history", history},
                      environment},
            40);
        const CliRun run = station.Wait();
        EXPECT_EQ(run.exitCode, 11) << run.out;
        EXPECT_FALSE(std::regex_search(run.out, std::regex("\x1b\\[[0-9;]*m"))) << run.out;
        EXPECT_LE(WidestBoardLine(run.out), 39u);
        const std::string node = controller.FolderFile("hidraw0");
        // The row: 39 characters of "<node>  FAIL: This update is not ...".
        const std::string shown =
            (node + "  FAIL: This update is not for this device").substr(0, 39);
        EXPECT_EQ(station.Screen().LineStarting(shown), shown) << Lines(station.Screen().Lines());
        EXPECT_EQ(station.Screen().ColourOf(shown.substr(0, 5), shown.substr(5)), 0);
    }
}

// Named bays stand in the order of their labels from the start, a bay whose
// bridge is not plugged in among them.
TEST_F(CliStation, TheBoardsRowsAreTheNamedBaysInTheOrderOfTheirLabels) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "draws on a pseudo-terminal, which the Windows program under wine does not take for a "
        "console");
    const VirtualController controller;
    controller.AddLines({"bridges = 2"});
    controller.AddLines(BridgeLines(controller, 0, {"start_mode = app", "app.product_code = 9"}));
    controller.AddLines(BridgeLines(controller, 1, {"start_mode = app", "app.app_version = 130"}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    const std::string node = controller.FolderFile("hidraw");
    StationOnScreen station(CliLaunch{{"station", file, "--count", "2", "--lang", "en", "--history",
                                       history, "--station", "line-1", "--bay", node + "0=C",
                                       "--bay", node + "1=A", "--bay", "9-9=B"},
                                      {controller.Environment(), "NO_COLOR=", "TERM=xterm"}},
                            100);
    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 11) << run.out;
    std::vector<std::string> lines = station.Screen().Lines();
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
              (std::vector<std::string>{
                  "A  skipped: the controller already runs this version",
                  "B  waiting",
                  "C  FAIL: This update is not for this device",
                  lines[lines.size() - 2],
                  "Passed: 0, failed: 1, skipped: 1",
              }))
        << Lines(lines);
    EXPECT_TRUE(
        lines[lines.size() - 2].starts_with("Passed 0  failed 1  skipped 1  first pass 0 %"))
        << lines[lines.size() - 2];
    // The first board already has the row of the bay without a bridge, in
    // its place.
    const std::string first = run.out.substr(0, run.out.find("\x1b[J"));
    const std::size_t a = first.find("\rA  ");
    const std::size_t b = first.find("\rB  waiting\x1b[K");
    const std::size_t c = first.find("\rC  ");
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos &&
                a < b && b < c)
        << first;
}

// A unit tried again says its attempt on its row; it passes, but not at the
// first pass, and the yield says so.
TEST_F(CliStation, ARetriedUnitShowsItsAttemptAndIsNoFirstPass) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "draws on a pseudo-terminal, which the Windows program under wine does not take for a "
        "console");
    const VirtualController controller;
    controller.AddLines({"bridges = 2"});
    controller.AddLines(BridgeLines(
        controller, 0, {"fault = 0x82 8 2 -1", "fault_runs = 1", "fault_run_file = runs.txt"}));
    controller.AddLines(BridgeLines(controller, 1, {}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 2000));
    const std::string node = controller.FolderFile("hidraw");
    StationOnScreen station(CliLaunch{{"station", file, "--count", "2", "--lang", "en", "--history",
                                       history, "--station", "line-1", "--retries", "1", "--bay",
                                       node + "0=1", "--bay", node + "1=2"},
                                      {controller.Environment(), "NO_COLOR=", "TERM=xterm"}},
                            100);
    ASSERT_TRUE(station.WaitFor([](const TerminalScreen& screen) {
        return screen.LineStarting("1  ").ends_with("  (attempt 2)");
    })) << Lines(station.Screen().Lines());
    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(station.Screen().LineStarting("1  "), "1  PASS");
    EXPECT_EQ(station.Screen().LineStarting("2  "), "2  PASS");
    EXPECT_TRUE(station.Screen()
                    .LineStarting("Passed 2  ")
                    .starts_with("Passed 2  failed 0  skipped 0  first pass 50 %  "))
        << Lines(station.Screen().Lines());
}

// With a line's server the tally says what it holds of the history: here
// one that cannot be reached, so every record stays pending.
TEST_F(CliStation, WithAServerTheTallySaysWhatIsSentAndPending) {
    SKIP_AGAINST_WINDOWS_PROGRAM("the Windows build has no line's server (no libpq for mingw)");
    const VirtualController controller;
    controller.AddLines(BridgeLines(controller, 0, {"start_mode = app", "app.app_version = 130"}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    StationOnScreen station(
        CliLaunch{{"station", file, "--count", "1", "--lang", "en", "--history", history},
                  {controller.Environment(), "NO_COLOR=", "TERM=xterm",
                   "TOUCHFLASH_SERVER=host=127.0.0.1 port=1 connect_timeout=2"}},
        120);
    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::string tally = station.Screen().LineStarting("Passed 0  failed 0  skipped 1  ");
    EXPECT_TRUE(tally.ends_with("  server: sent 0 / pending 1 (not reached)")) << run.out;
}

// Off a terminal the station writes its lines as it always has: no board,
// no colour, nothing rewritten.
TEST_F(CliStation, OnAPipeTheLinesArePlain) {
    const VirtualController controller;
    controller.AddLines({"bridges = 2"});
    controller.AddLines(BridgeLines(controller, 0, {"start_mode = app", "app.product_code = 9"}));
    controller.AddLines(BridgeLines(controller, 1, {}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    CliProcess station(CliLaunch{{"station", file, "--count", "2", "--lang", "en", "--history",
                                  history, "--station", "line-1"},
                                 {controller.Environment(), "NO_COLOR=", "TERM=xterm"}});
    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 11) << run.err;
    const std::string sha = "SHA-256 " + Sha256Of(FirmwareFile(130, 300));
    EXPECT_EQ(LinesWithoutDuration(run.out),
              (std::set<std::string>{
                  UnitStart("line-1", BridgePath(controller, 0)) +
                      "  USB \"TF-0001\"  controller 11  2.57 → 1.30  " + sha +
                      "  failed: This update is not for this device",
                  UnitStart("line-1", BridgePath(controller, 1)) +
                      "  USB \"TF-0002\"  controller 12  - → 1.30  " + sha + "  updated",
              }));
    EXPECT_EQ(run.err, "Passed: 1, failed: 1, skipped: 0\n");
    EXPECT_FALSE(Contains(run.out, "\x1b")) << run.out;
}

// The unit objects of a --json run read so far, by their bridge and outcome.
std::string Unit(const QJsonObject& unit) {
    return Text(unit, "usb_serial") + " " + Text(unit, "outcome");
}

// Waits until the station's latest look for bridges found bridge `bridge`
// plugged in or, with `plugged` false, not.
bool WaitUntilSeen(const VirtualController& controller, const CliProcess& station, int bridge,
                   bool plugged) {
    return WaitUntil([&] {
        const std::vector<std::set<int>> looks = controller.Looks(station.Pid());
        return !looks.empty() && (looks.back().count(bridge) != 0) == plugged;
    });
}

TEST_F(CliStation, TakesABridgePluggedInAndAFailedOneOnlyOnceItWasUnplugged) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "follows the station's looks for bridges by its Linux process id, which the Windows "
        "program's looks are not filed under");
    const VirtualController controller;
    controller.AddLines({"bridges = 2", "plug_file = plugs.txt"});
    controller.AddLines(BridgeLines(controller, 0, {"start_mode = app", "app.product_code = 9"}));
    controller.AddLines(BridgeLines(controller, 1, {}));
    controller.WritePlugs("bridge1.plugged = 0\n");
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    CliProcess station(
        CliLaunch{{"station", file, "--count", "3", "--json", "--lang", "en", "--history", history},
                  {controller.Environment()}});
    const auto nextObject = [&station] {
        std::string line;
        EXPECT_TRUE(station.ReadLine(line, 20s));
        const std::vector<QJsonObject> objects = ParseJsonLines(line);
        return objects.empty() ? QJsonObject() : objects[0];
    };
    const auto nextUnit = [&nextObject] { return Unit(nextObject()); };
    // First the file the station holds.
    const QJsonObject held = nextObject();
    EXPECT_EQ(Text(held, "event"), "file");
    EXPECT_EQ(Text(held, "sha256"), Sha256Of(FirmwareFile(130, 300)));
    EXPECT_EQ(Text(held, "version"), "1.30");
    EXPECT_EQ(held.value("product_code").toInt(), 1);
    EXPECT_EQ(held.value("type_code").toInt(), 2);
    EXPECT_EQ(nextUnit(), "TF-0001 failed");
    // Bridge 0 stays plugged while bridge 1's update runs: it is not taken again.
    controller.WritePlugs("bridge1.plugged = 1\n");
    EXPECT_EQ(nextUnit(), "TF-0002 passed");
    // Unplugged, seen gone by the station, plugged in again: a new
    // controller to the station.
    controller.WritePlugs("plugged = 0\n");
    ASSERT_TRUE(WaitUntilSeen(controller, station, 0, false));
    controller.WritePlugs("plugged = 1\n");
    EXPECT_EQ(nextUnit(), "TF-0001 failed");

    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 11) << run.err;
    const std::vector<QJsonObject> objects = Events(ParseJsonLines(run.out), "unit");
    ASSERT_EQ(objects.size(), 3u) << run.out;
    const QJsonObject& failed = objects[0];
    EXPECT_EQ(failed.value("code").toInt(), 4);
    EXPECT_EQ(Text(failed, "text"), "This update is not for this device");
    EXPECT_EQ(failed.value("serial_number").toInt(), 11);
    EXPECT_EQ(Text(failed, "from"), "2.57");
    EXPECT_EQ(Text(failed, "to"), "1.30");
    EXPECT_EQ(Text(objects[1], "text"), "The device is updated to version 1.30");
    EXPECT_TRUE(objects[1].value("from").isNull());  // a boot loader runs no application
    const QJsonObject result = JsonResult(run);
    EXPECT_EQ(Text(result, "text"), "Passed: 1, failed: 2, skipped: 0");
    EXPECT_EQ(result.value("passed").toInt(), 1);
    EXPECT_EQ(result.value("failed").toInt(), 2);
    EXPECT_EQ(result.value("skipped").toInt(), 0);
    EXPECT_FALSE(result.value("interrupted").toBool());
    EXPECT_EQ(HistoryRecords(controller).size(), 3u);
}

// Whether a program holds the lock on the file at `path` (seen in
// /proc/locks, which takes no lock itself).
bool Locked(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    char file[64];
    std::snprintf(file, sizeof file, " %02x:%02x:%lu ", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (Contains(line, "FLOCK") && Contains(line, file)) {
            return true;
        }
    }
    return false;
}

// The process whose first word is `command` and that names `file`, or -1.
pid_t CommandProcess(const std::string& command, const std::string& file) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word, '\0');) {
            words.push_back(word);
        }
        if (words.size() > 2 && words[1] == command &&
            std::find(words.begin(), words.end(), file) != words.end()) {
            return static_cast<pid_t>(std::stol(pid));
        }
    }
    return -1;
}

// An update killed mid-write leaves no result and no record of its own: the
// station records it as a failed update with what it had written, never as
// a controller left untouched.
TEST_F(CliStation, AnUpdateEndedWithoutAWordIsRecordedAsAFailedUpdate) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "the update's end by SIGKILL (signal 9) is a Linux one; under wine the stand-in's update "
        "ends with an exit code");
    const VirtualController controller;
    controller.AddLines(BridgeLines(controller, 0, {"answer_ms = 100"}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 8182));
    CliProcess station(
        CliLaunch{{"station", file, "--count", "1", "--json", "--lang", "en", "--history", history},
                  {controller.Environment()}});
    ASSERT_TRUE(
        WaitUntil([&] { return std::stoul("0" + controller.State(0)["flash_end"]) >= 96; }));
    const pid_t update = CommandProcess("update", file);
    ASSERT_GT(update, 0);
    kill(update, SIGKILL);

    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 11) << run.err;
    const std::vector<QJsonObject> units = Events(ParseJsonLines(run.out), "unit");
    ASSERT_EQ(units.size(), 1u) << run.out;
    EXPECT_EQ(Unit(units[0]), "TF-0001 failed");
    EXPECT_EQ(Text(units[0], "text"), "the update's process ended without a result (signal 9)");
    const std::vector<QJsonObject> records = HistoryRecords(controller);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0], "outcome"), "link-failure");
    const int written = records[0].value("bytes_written").toInt();
    EXPECT_GT(written, 0);
    EXPECT_LE(static_cast<std::size_t>(written), controller.Flash(0).size());
}

// A controller swapped in while the unit of its bridge still runs (the node
// came back under the same path while the update waited for the new
// firmware) is a new controller once that unit ends.
TEST_F(CliStation, AControllerSwappedInWhileItsBridgesUnitRunsIsTakenNext) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "follows the update's reads of the plug file by its Linux process id, which the Windows "
        "program's are not filed under");
    const VirtualController controller;
    controller.AddLines({"plug_file = plugs.txt"});
    controller.AddLines(BridgeLines(controller, 0, {"idle_start_ms = 3000"}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    CliProcess station(
        CliLaunch{{"station", file, "--count", "2", "--json", "--lang", "en", "--history", history},
                  {controller.Environment()}});
    ASSERT_TRUE(
        WaitUntil([&] { return std::stoul("0" + controller.State(0)["flash_end"]) >= 332; }));
    // Every chunk stored; the update has the last one's answer once it has
    // called the library again: it reads a plug file changed now at that call.
    const pid_t update = CommandProcess("update", file);
    ASSERT_GT(update, 0);
    const int reads = controller.PlugReads(update);
    controller.WritePlugs("plugged = 1\n");
    ASSERT_TRUE(WaitUntil([&] { return controller.PlugReads(update) > reads; }));
    // The update waits for the new firmware; unplugged until the station
    // has seen it gone, then plugged in again before the new application
    // starts.
    controller.WritePlugs("plugged = 0\n");
    ASSERT_TRUE(WaitUntilSeen(controller, station, 0, false));
    controller.WritePlugs("plugged = 1\n");

    std::vector<std::string> units;
    std::string line;
    while (units.size() < 2 && station.ReadLine(line, 20s)) {
        for (const QJsonObject& unit : Events(ParseJsonLines(line), "unit")) {
            units.push_back(Unit(unit));
        }
    }
    if (units.size() < 2) {
        station.Signal(SIGINT);
    }
    const CliRun run = station.Wait();
    ASSERT_EQ(units.size(), 2u) << run.out;
    // The second controller runs the file's version by now.
    EXPECT_EQ(units[1], "TF-0001 skipped") << run.out;
    EXPECT_EQ(HistoryRecords(controller).size(), 2u);
}

// A bridge gone for a moment while its controller is still being read is the
// same unit: the read is made again, and once the update has passed the
// controller is not taken a second time.
TEST_F(CliStation, ABridgeGoneForAMomentWhileItsControllerIsReadIsOneUnit) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "follows the station's looks for bridges by its Linux process id, which the Windows "
        "program's looks are not filed under");
    const VirtualController controller;
    controller.AddLines({"plug_file = plugs.txt"});
    controller.AddLines(BridgeLines(controller, 0, {}));
    controller.WritePlugs("plugged = 1\nopenable = 0\n");
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    CliProcess station(CliLaunch{{"station", file, "--json", "--lang", "en", "--history", history},
                                 {controller.Environment()}});
    // A read failed for want of access; then the bridge goes, is seen gone
    // by the station, and comes back with access.
    ASSERT_TRUE(WaitUntil([&] { return controller.RefusedOpens(0) > 0; }));
    controller.WritePlugs("plugged = 0\nopenable = 0\n");
    ASSERT_TRUE(WaitUntilSeen(controller, station, 0, false));
    controller.WritePlugs("plugged = 1\nopenable = 1\n");

    std::string line;
    ASSERT_TRUE(station.ReadLine(line, 20s));
    ASSERT_EQ(Events(ParseJsonLines(line), "file").size(), 1u) << line;
    ASSERT_TRUE(station.ReadLine(line, 20s));
    ASSERT_EQ(Events(ParseJsonLines(line), "unit").size(), 1u) << line;
    EXPECT_EQ(Unit(Events(ParseJsonLines(line), "unit")[0]), "TF-0001 passed");
    // A second unit would start at the next look: the station looks a few
    // times more with the bridge there.
    const std::size_t looked = controller.Looks(station.Pid()).size();
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::set<int>> looks = controller.Looks(station.Pid());
        return looks.size() >= looked + 3 && looks.back().count(0) != 0;
    }));
    station.Signal(SIGINT);
    const CliRun run = station.Wait();
    EXPECT_EQ(Events(ParseJsonLines(run.out), "unit").size(), 1u) << run.out;
    EXPECT_EQ(HistoryRecords(controller).size(), 1u);
}

// udev grants access to a bridge's node a moment after the bridge appears:
// the station reads the controller again meanwhile, for a few seconds.
TEST_F(CliStation, AControllerReachableOnlyAMomentAfterItsBridgeAppearsIsUpdated) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "the Linux stand-in refuses the opening of a held hidraw node (code 6); the Windows "
        "stand-in has no such refusal");
    const VirtualController controller;
    controller.AddLines({"bridges = 2", "plug_file = plugs.txt"});
    controller.AddLines(BridgeLines(controller, 0, {}));
    controller.AddLines(BridgeLines(controller, 1, {}));
    controller.WritePlugs("plugged = 0\nbridge1.plugged = 0\n");
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    CliProcess station(
        CliLaunch{{"station", file, "--count", "2", "--json", "--lang", "en", "--history", history},
                  {controller.Environment()}});
    // Bridge 0 gains access once a read of it failed; bridge 1 never does.
    controller.WritePlugs("plugged = 1\nopenable = 0\nbridge1.plugged = 1\nbridge1.openable = 0\n");
    ASSERT_TRUE(WaitUntil([&] { return controller.RefusedOpens(0) > 0; }));
    controller.WritePlugs("plugged = 1\nopenable = 1\nbridge1.plugged = 1\nbridge1.openable = 0\n");

    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 11) << run.err;
    std::vector<QJsonObject> units = Events(ParseJsonLines(run.out), "unit");
    ASSERT_EQ(units.size(), 2u) << run.out;
    // In the order of their bridges, however the two ended.
    std::sort(units.begin(), units.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return Text(a, "usb_serial") < Text(b, "usb_serial");
    });
    EXPECT_EQ(Unit(units[0]), "TF-0001 passed");
    EXPECT_EQ(Text(units[0], "text"), "The device is updated to version 1.30");
    const std::vector<uint8_t> data = FirmwareData(130, 300);
    const std::vector<uint8_t> flash = controller.Flash(0);
    ASSERT_GE(flash.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));
    // The one that stays out of reach fails for want of access, once the
    // grace has passed.
    EXPECT_EQ(Unit(units[1]), "TF-0002 failed");
    EXPECT_EQ(units[1].value("code").toInt(), 6);
    EXPECT_TRUE(Contains(Text(units[1], "text"), "Access to the controller was denied")) << run.out;
    EXPECT_GE(units[1].value("duration_ms").toInt(), 5000);
    EXPECT_TRUE(controller.Flash(1).empty());
}

// Whether a unit's child has taken bridge `bridge`: holds its lock (Linux),
// has opened it (the Windows stand-in, which has no lock to look at).
bool BridgeTaken(const VirtualController& controller, int bridge) {
    return AgainstWindowsProgram() ? controller.Opens(bridge) > 0
                                   : Locked(BridgePath(controller, bridge));
}

TEST_F(CliStation, CtrlCStopsTheRunningUnitsAndTakesNoNewController) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "the station under the tests has no console, so the Ctrl+Break it passes on to an "
        "update's process group fails (GenerateConsoleCtrlEvent: ERROR_INVALID_HANDLE) and the "
        "update runs to its end; and wine's SIGINT at times never reaches the station");
    const VirtualController controller;
    controller.AddLines({"bridges = 3", "plug_file = plugs.txt"});
    // Slow answers: bridge 0's update is under way, bridge 1's controller
    // is being read when the signal comes.
    controller.AddLines(BridgeLines(controller, 0, {"answer_ms = 100"}));
    controller.AddLines(BridgeLines(controller, 1, {"answer_ms = 800"}));
    controller.AddLines(BridgeLines(controller, 2, {}));
    controller.WritePlugs("bridge1.plugged = 0\nbridge2.plugged = 0\n");
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 8182));
    CliProcess station(CliLaunch{{"station", file, "--json", "--lang", "en", "--history", history},
                                 {controller.Environment()}});
    const auto flashEnd = [&controller] {
        return std::stoul("0" + controller.State(0)["flash_end"]);
    };
    ASSERT_TRUE(WaitUntil([&] { return flashEnd() >= 96; }));
    controller.WritePlugs("bridge1.plugged = 1\nbridge2.plugged = 0\n");
    ASSERT_TRUE(WaitUntil([&] { return BridgeTaken(controller, 1); }));
    // The station alone gets the signal; a controller plugged in now is not
    // taken while the station waits for the two units to end.
    station.Signal(SIGINT);
    controller.WritePlugs("bridge1.plugged = 1\nbridge2.plugged = 1\n");
    const CliRun run = station.Wait();

    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_TRUE(Contains(run.err, "Stopping: no new controller is taken")) << run.err;
    std::map<std::string, QJsonObject> units;
    for (const QJsonObject& unit : Events(ParseJsonLines(run.out), "unit")) {
        units[Text(unit, "usb_serial")] = unit;
    }
    ASSERT_EQ(units.size(), 2u) << run.out;
    EXPECT_EQ(Unit(units["TF-0001"]), "TF-0001 failed");
    EXPECT_EQ(units["TF-0001"].value("code").toInt(), 130);
    EXPECT_EQ(Unit(units["TF-0002"]), "TF-0002 failed");
    EXPECT_EQ(Text(units["TF-0002"], "text"), "stopped before anything was written");
    const QJsonObject result = JsonResult(run);
    EXPECT_EQ(Text(result, "text"), "Interrupted. Passed: 0, failed: 2, skipped: 0");
    EXPECT_TRUE(result.value("interrupted").toBool());

    // The update stopped before its next chunk and recorded what it wrote;
    // the unit read but not written is recorded by the station.
    std::map<std::string, QJsonObject> records;
    for (const QJsonObject& record : HistoryRecords(controller)) {
        records[Text(record.value("bridge").toObject(), "serial_number")] = record;
    }
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records["TF-0001"], "outcome"), "interrupted");
    const int written = records["TF-0001"].value("bytes_written").toInt();
    EXPECT_GE(written, 96);
    EXPECT_LT(written, 8182);
    EXPECT_EQ(controller.Flash(0).size(), static_cast<std::size_t>(written));
    EXPECT_EQ(Text(records["TF-0002"], "outcome"), "not-updated");
    EXPECT_EQ(records["TF-0002"].value("bytes_written").toInt(), 0);
}

// A second Ctrl+C ends the station at once; the update it had asked to stop
// stops before its next chunk all the same, and records what it wrote.
TEST_F(CliStation, ASecondCtrlCEndsTheStationYetTheStoppedUpdateRecords) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "wine does not pass the station's Ctrl+Break on to an update's process group; and this "
        "looks at the Linux node's lock");
    const VirtualController controller;
    controller.AddLines(BridgeLines(controller, 0, {"answer_ms = 100"}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 8182));
    CliProcess station(CliLaunch{{"station", file, "--json", "--lang", "en", "--history", history},
                                 {controller.Environment()}});
    ASSERT_TRUE(
        WaitUntil([&] { return std::stoul("0" + controller.State(0)["flash_end"]) >= 96; }));
    station.Signal(SIGINT);
    ASSERT_TRUE(WaitUntil([&] { return Contains(station.ErrorSoFar(), "Stopping:"); }));
    station.Signal(SIGINT);
    EXPECT_EQ(station.Wait().exitCode, -1);  // ended by the signal

    // The update's process outlives the station and ends on its own. Its
    // bridge can be free a moment before its record is completed (seen in a
    // full run once: "unfinished", 0 bytes): the record is waited for too,
    // and what it says is checked below.
    ASSERT_TRUE(WaitUntil([&] { return !Locked(controller.FolderFile("hidraw0")); }));
    WaitUntil([&] {
        const std::vector<QJsonObject> kept = HistoryRecords(controller);
        return kept.size() == 1 && Text(kept[0], "outcome") != "unfinished";
    });
    const std::vector<QJsonObject> records = HistoryRecords(controller);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0], "outcome"), "interrupted");
    const int written = records[0].value("bytes_written").toInt();
    EXPECT_LT(written, 8182);
    EXPECT_EQ(controller.Flash(0).size(), static_cast<std::size_t>(written));
}

// The history exported while a station's units write their records: a
// single file, consistent, that the history command reads; once the station
// has ended, every unit's record carries the code of its unit's event.
TEST_F(CliStation, HistoryExportedWhileAStationRunsIsConsistent) {
    const VirtualController controller;
    controller.AddLines({"bridges = 3"});
    for (int bridge = 0; bridge < 3; ++bridge) {
        controller.AddLines(BridgeLines(controller, bridge, {}));
    }
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 4000));
    CliProcess station(
        CliLaunch{{"station", file, "--count", "3", "--json", "--lang", "en", "--history", history},
                  {controller.Environment()}});
    // Under way: every unit's update has begun its record.
    ASSERT_TRUE(WaitUntil([&] {
        HistoryStore store;
        std::vector<UpdateRecord> records;
        return store.OpenForReading(history).Ok() && store.Read({}, records).Ok() &&
               records.size() == 3;
    }));
    const std::string copy = folder.File("export.sqlite");
    const CliRun exported =
        Run(controller, {"history", "--history", history, "--export", copy, "--lang", "en"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_TRUE(Contains(exported.out, "The history is copied into " + copy)) << exported.out;
    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;

    EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
    const CliRun fromCopy = Run(controller, {"history", "--history", copy, "--json"});
    EXPECT_EQ(fromCopy.exitCode, 0) << fromCopy.err;
    EXPECT_EQ(Events(ParseJsonLines(fromCopy.out), "record").size(), 3u) << fromCopy.out;

    std::map<std::string, int> codeOfBridge;
    for (const QJsonObject& unit : Events(ParseJsonLines(run.out), "unit")) {
        codeOfBridge[Text(unit, "path")] = unit.value("code").toInt(-1);
    }
    const std::vector<QJsonObject> records = HistoryRecords(controller);
    ASSERT_EQ(records.size(), 3u);
    for (const QJsonObject& record : records) {
        const std::string path = Text(record.value("bridge").toObject(), "path");
        EXPECT_EQ(Text(record, "outcome"), "updated");
        EXPECT_EQ(record.value("result_code").toInt(-1), codeOfBridge.at(path)) << path;
    }
}

// The station holds the file it read at its start: a file replaced by
// another, changed in place or deleted on disk while it runs changes nothing
// of what the next unit writes, and every line and record names the first
// bytes' SHA-256.
TEST_F(CliStation, EveryUnitIsWrittenFromTheBytesReadAtTheStart) {
    const std::vector<uint8_t> first = FirmwareFile(130, 300);
    const std::vector<uint8_t> other = FirmwareFile(140, 300);
    const std::string sha = Sha256Of(first);
    struct Case {
        const char* what;
        std::function<void(const VirtualController&, const std::string&)> touch;
    };
    const Case cases[] = {
        {"replaced",
         [&other](const VirtualController& controller, const std::string& file) {
             std::filesystem::rename(controller.WriteFile("new.LDR", other), file);
         }},
        {"changed",
         [&other](const VirtualController&, const std::string& file) {
             std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out)
                 .write(reinterpret_cast<const char*>(other.data()),
                        static_cast<std::streamsize>(other.size()));
         }},
        {"deleted",
         [](const VirtualController&, const std::string& file) { std::filesystem::remove(file); }},
    };
    for (const Case& c : cases) {
        const VirtualController controller;
        controller.AddLines({"bridges = 2", "plug_file = plugs.txt"});
        controller.AddLines(BridgeLines(controller, 0, {}));
        controller.AddLines(BridgeLines(controller, 1, {}));
        controller.WritePlugs("bridge1.plugged = 0\n");
        const std::string file = controller.WriteFile("fw.LDR", first);
        const std::string caseHistory = folder.File(std::string(c.what) + ".sqlite");
        CliProcess station(CliLaunch{
            {"station", file, "--count", "2", "--json", "--lang", "en", "--history", caseHistory},
            {controller.Environment()}});
        std::string line;
        ASSERT_TRUE(station.ReadLine(line, 20s)) << c.what;
        ASSERT_TRUE(station.ReadLine(line, 20s)) << c.what;
        ASSERT_EQ(Events(ParseJsonLines(line), "unit").size(), 1u) << line;
        c.touch(controller, file);
        controller.WritePlugs("bridge1.plugged = 1\n");
        const CliRun run = station.Wait();
        EXPECT_EQ(run.exitCode, 0) << c.what << run.err;

        const std::vector<QJsonObject> units = Events(ParseJsonLines(run.out), "unit");
        ASSERT_EQ(units.size(), 2u) << run.out;
        EXPECT_EQ(Unit(units[1]), "TF-0002 passed") << c.what;
        const QJsonObject result = JsonResult(run);
        EXPECT_EQ(result.value("passed").toInt(), 2) << c.what;
        EXPECT_EQ(result.value("failed").toInt(-1), 0) << c.what;
        EXPECT_FALSE(result.value("interrupted").toBool(true)) << c.what;
        for (const QJsonObject& unit : units) {
            EXPECT_EQ(Text(unit, "sha256"), sha) << c.what;
            EXPECT_EQ(Text(unit, "text"), "The device is updated to version 1.30") << c.what;
        }
        const std::vector<uint8_t> data = FirmwareData(130, 300);
        const std::vector<uint8_t> flash = controller.Flash(1);
        ASSERT_GE(flash.size(), data.size()) << c.what;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin())) << c.what;
        const CliRun records = Run(controller, {"history", "--json", "--history", caseHistory});
        const std::vector<QJsonObject> kept = Events(ParseJsonLines(records.out), "record");
        ASSERT_EQ(kept.size(), 2u) << records.out;
        for (const QJsonObject& record : kept) {
            const QJsonObject recordFile = record.value("file").toObject();
            EXPECT_EQ(Text(recordFile, "sha256"), sha) << c.what;
            EXPECT_EQ(Text(recordFile, "path"), RecordedPath(file)) << c.what;
            EXPECT_EQ(Text(recordFile, "version"), "1.30") << c.what;
        }
    }
}

// A station whose history cannot be written takes no controller at all; one
// whose history stops taking records counts the unit that could not be
// recorded as failed and takes no new one.
TEST_F(CliStation, WithoutAWritableHistoryNoControllerIsTaken) {
    const VirtualController controller;
    controller.AddLines({"bridges = 2", "plug_file = plugs.txt"});
    controller.AddLines(BridgeLines(controller, 0, {}));
    controller.AddLines(BridgeLines(controller, 1, {}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    const std::string notAFolder = controller.WriteFile("not-a-folder", {});
    const CliRun refused = Run(controller, {"station", file, "--count", "1", "--lang", "en",
                                            "--history", notAFolder + "/history.sqlite"});
    EXPECT_EQ(refused.exitCode, 3) << refused.err;
    EXPECT_TRUE(
        Contains(refused.err, "The station does not start: its update history cannot be written ("))
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(controller.Flash(0).empty());

    controller.WritePlugs("plugged = 0\nbridge1.plugged = 0\n");
    CliProcess station(
        CliLaunch{{"station", file, "--count", "2", "--json", "--lang", "en", "--history", history},
                  {controller.Environment()}});
    std::string line;
    ASSERT_TRUE(station.ReadLine(line, 20s));
    ASSERT_EQ(Events(ParseJsonLines(line), "file").size(), 1u) << line;
    // The history checked, it turns into a folder no record can go into.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(history + suffix);
    }
    std::filesystem::create_directory(history);
    controller.WritePlugs("plugged = 1\nbridge1.plugged = 0\n");
    ASSERT_TRUE(station.ReadLine(line, 20s));
    const std::vector<QJsonObject> units = Events(ParseJsonLines(line), "unit");
    ASSERT_EQ(units.size(), 1u) << line;
    EXPECT_EQ(Unit(units[0]), "TF-0001 failed");
    EXPECT_TRUE(Text(units[0], "text").starts_with("its record could not be written (")) << line;
    // The controller was written all the same; the station ends without a second one.
    EXPECT_FALSE(controller.Flash(0).empty());
    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 11) << run.err;
    EXPECT_TRUE(Contains(run.err, "A record could not be written: no new controller is taken"))
        << run.err;
    EXPECT_EQ(Events(ParseJsonLines(run.out), "unit").size(), 1u) << run.out;
    EXPECT_EQ(JsonResult(run).value("failed").toInt(), 1);
}

// --log DIR: a communication log file for each unit, named for its bridge
// and its controller, holding the exchanges as the window's log shows them.
TEST_F(CliStation, LogWritesAFileForEachUnit) {
    SKIP_AGAINST_WINDOWS_PROGRAM("the log files are named by the Linux stand-in's node (hidrawN)");
    const VirtualController controller;
    controller.AddLines({"bridges = 2"});
    controller.AddLines(BridgeLines(controller, 0, {}));
    controller.AddLines(BridgeLines(controller, 1, {}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    const std::string logs = folder.File("logs");
    const CliRun run = Run(controller, {"station", file, "--count", "2", "--lang", "en",
                                        "--history", history, "--log", logs});
    EXPECT_EQ(run.exitCode, 0) << run.err;

    std::map<std::string, std::string> byBridge;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        const std::string name = entry.path().filename().string();
        static const std::regex named(
            R"(^\d{4}-\d\d-\d\dT\d{6}\.\d{3}Z_(hidraw\d_TF-000\d_1\d)\.log$)");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(name, match, named)) << name;
        std::ifstream in(entry.path());
        byBridge[match[1]] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(byBridge.size(), 2u);
    for (const char* unit : {"hidraw0_TF-0001_11", "hidraw1_TF-0002_12"}) {
        const std::string& log = byBridge[unit];
        // Every firmware write and its answer, in the exchange log's lines.
        EXPECT_TRUE(Contains(log, " > CMD:82 OFFSET:0000 LEN:32 [ 54 46 41 50")) << log;
        EXPECT_TRUE(Contains(log, " < CMD:FF OFFSET:0000 LEN:00")) << log;
        static const std::regex line(R"(^ *\d+\.\d{3} [<>!] .*$)");
        std::istringstream lines(log);
        int count = 0;
        for (std::string one; std::getline(lines, one); ++count) {
            EXPECT_TRUE(std::regex_match(one, line)) << one;
        }
        EXPECT_EQ(count, 2 * 11) << log;  // 300 bytes and the block after them, each answered
    }
    // The station's own output holds none of it.
    EXPECT_FALSE(Contains(run.out + run.err, "CMD:82")) << run.out << run.err;
}

// An update that ended incomplete (a chunk's answer lost, a boot loader that
// does not check its image) is a failed unit, whatever version the controller
// runs, and its record says so.
TEST_F(CliStation, AnIncompleteUpdateIsAFailedUnit) {
    const VirtualController controller;
    controller.AddLines(
        BridgeLines(controller, 0,
                    {"boot_checks_image = 0", "unmarked_app_version = 130", "fault = 0x82 1 0 1"}));
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    const CliRun run = Run(controller, {"station", file, "--count", "1", "--json", "--lang", "en",
                                        "--history", history});
    EXPECT_EQ(run.exitCode, 11) << run.err;
    const std::vector<QJsonObject> units = Events(ParseJsonLines(run.out), "unit");
    ASSERT_EQ(units.size(), 1u) << run.out;
    EXPECT_EQ(Unit(units[0]), "TF-0001 failed");
    EXPECT_EQ(units[0].value("code").toInt(), 12);
    EXPECT_EQ(Text(units[0], "text"),
              "Written, but 1 chunks were not acknowledged (offsets 0): the image may be "
              "incomplete; update again");
    const std::vector<QJsonObject> records = HistoryRecords(controller);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0], "outcome"), "incomplete");
}

// Two stations on one PC, each limited to its bays: each takes the
// controllers on its own ports, and a bridge on a port neither names is
// never opened, not even read; no station records a unit that is not its own.
TEST_F(CliStation, TwoStationsLimitedToTheirBaysSplitTheBridgesByPort) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "splits the bridges by the Linux stand-in's USB ports, which the Windows stand-in's "
        "bridges do not have");
    const VirtualController controller;
    controller.AddLines({"bridges = 3", "look_file = looks.txt"});
    for (int bridge = 0; bridge < 3; ++bridge) {
        controller.AddLines(BridgeLines(controller, bridge, {}));
    }
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    const std::string node = controller.FolderFile("hidraw");
    const std::string bays = controller.WriteFile(
        "left.bays", ToBytes("# the left rack\n\n" + node + "0  A 1  # door\n"));
    const std::string otherHistory = folder.File("other.sqlite");
    CliProcess left(
        CliLaunch{{"station", file, "--count", "1", "--json", "--lang", "en", "--history", history,
                   "--station", "left", "--bays", bays, "--only-bays"},
                  {controller.Environment()}});
    CliProcess right(
        CliLaunch{{"station", file, "--count", "1", "--json", "--lang", "en", "--history",
                   otherHistory, "--station", "right", "--bay", node + "1=B 1", "--only-bays"},
                  {controller.Environment()}});
    const CliRun leftRun = left.Wait();
    const CliRun rightRun = right.Wait();
    EXPECT_EQ(leftRun.exitCode, 0) << leftRun.err;
    EXPECT_EQ(rightRun.exitCode, 0) << rightRun.err;

    struct Expected {
        const CliRun& run;
        std::string history;
        std::string station;
        std::string label;
        int bridge;
    };
    for (const Expected& e : {Expected{leftRun, history, "left", "A 1", 0},
                              Expected{rightRun, otherHistory, "right", "B 1", 1}}) {
        SCOPED_TRACE(e.station);
        const std::string port = node + std::to_string(e.bridge);
        const std::vector<QJsonObject> units = Events(ParseJsonLines(e.run.out), "unit");
        ASSERT_EQ(units.size(), 1u) << e.run.out;
        EXPECT_EQ(Unit(units[0]), "TF-000" + std::to_string(e.bridge + 1) + " passed");
        EXPECT_EQ(Text(units[0], "station"), e.station);
        EXPECT_EQ(Text(units[0].value("bay").toObject(), "label"), e.label);
        EXPECT_EQ(Text(units[0].value("bay").toObject(), "port"), port);
        const CliRun listed = Run(controller, {"history", "--json", "--history", e.history});
        const std::vector<QJsonObject> records = Events(ParseJsonLines(listed.out), "record");
        ASSERT_EQ(records.size(), 1u) << listed.out;
        EXPECT_EQ(Text(records[0], "station"), e.station);
        EXPECT_EQ(Text(records[0].value("bay").toObject(), "label"), e.label);
        EXPECT_EQ(Text(records[0].value("bay").toObject(), "port"), port);
        EXPECT_EQ(Text(records[0].value("bridge").toObject(), "path"), port);
        EXPECT_EQ(Text(records[0], "outcome"), "updated");
        EXPECT_EQ(Text(records[0], "uuid"), Text(units[0], "record_uuid"));
    }
    EXPECT_GT(controller.Opens(0), 0);
    EXPECT_GT(controller.Opens(1), 0);
    EXPECT_EQ(controller.Opens(2), 0);
    EXPECT_TRUE(controller.Flash(2).empty());
}

// A bay named wrongly is a fault of the command: nothing is read, not even the file.
TEST_F(CliStation, BaysNamedWronglyAreAUsageErrorThatSaysWhere) {
    const VirtualController controller;
    const std::string bad = controller.WriteFile("bad.bays", ToBytes("# rack\n1-2.3 3\n1-2.4\n"));
    const std::string twice = controller.WriteFile("twice.bays", ToBytes("1-2.3 3\n1-2.4 3\n"));
    const struct {
        std::vector<std::string> words;
        std::string said;
    } cases[] = {
        {{"--bays", bad}, bad + ":3: a line of bays is not \"PORT LABEL\""},
        {{"--bays", twice}, twice + ":2: the label \"3\" is already another port's"},
        {{"--bays", controller.FolderFile("none.bays")},
         "The file of bays " + controller.FolderFile("none.bays") + " cannot be read: "},
        {{"--bay", "1-2.3"}, "The bay \"1-2.3\" is not PORT=LABEL"},
        {{"--bay", "1-2.3=3", "--bay", "1-2.3=4"}, "1-2.3=4: the port 1-2.3 is already named"},
        {{"--only-bays"}, "The option --only-bays needs bays (--bay or --bays)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {
            "station", controller.FolderFile("no.LDR"), "--lang", "en", "--history", history};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const CliRun run = Run(controller, words);
        EXPECT_EQ(run.exitCode, 2) << c.said;
        EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(history));
}

// --retries: a unit that failed for the link is updated again on its bay,
// without being unplugged, each attempt its own record; never after a
// refusal or an image that may be incomplete.
TEST_F(CliStation, ALinkFailureIsTriedAgainAndEveryAttemptIsRecorded) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "names its bay by the Linux stand-in's USB port, which the Windows stand-in's bridges do "
        "not have");
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::vector<int> codes;  // of each attempt, in order
        int exitCode;
        std::string outcome;
    } cases[] = {
        {"a link fault on the first attempt only",
         {"fault = 0x82 8 2 -1", "fault_runs = 1", "fault_run_file = runs.txt"},
         {1, 0},
         0,
         "passed"},
        {"a link that fails every time", {"fault = 0x82 8 2 -1"}, {1, 1, 1}, 11, "failed"},
        {"a controller the file is not for",
         {"start_mode = app", "app.product_code = 9"},
         {4},
         11,
         "failed"},
        {"an image that may be incomplete",
         {"boot_checks_image = 0", "unmarked_app_version = 130", "fault = 0x82 1 0 1"},
         {12},
         11,
         "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VirtualController controller;
        controller.AddLines(BridgeLines(controller, 0, c.lines));
        const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 2000));
        const std::string port = controller.FolderFile("hidraw0");
        const std::string caseHistory = folder.File(std::string(c.what) + ".sqlite");
        const CliRun run = Run(controller, {"station", file, "--count", "1", "--json", "--lang",
                                            "en", "--history", caseHistory, "--station", "line-3",
                                            "--retries", "2", "--bay", port + "=7"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const std::vector<QJsonObject> objects = ParseJsonLines(run.out);
        const std::vector<QJsonObject> units = Events(objects, "unit");
        ASSERT_EQ(units.size(), c.codes.size()) << run.out;
        EXPECT_EQ(Events(objects, "retry").size(), c.codes.size() - 1) << run.out;
        const CliRun listed = Run(controller, {"history", "--json", "--history", caseHistory});
        std::vector<QJsonObject> records = Events(ParseJsonLines(listed.out), "record");
        ASSERT_EQ(records.size(), c.codes.size()) << listed.out;
        std::sort(records.begin(), records.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("attempt").toInt() < b.value("attempt").toInt();
        });
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            const int attempt = static_cast<int>(i) + 1;
            EXPECT_EQ(units[i].value("attempt").toInt(), attempt);
            EXPECT_EQ(units[i].value("code").toInt(), c.codes[i]);
            EXPECT_EQ(records[i].value("attempt").toInt(), attempt);
            EXPECT_EQ(records[i].value("result_code").toInt(-1), c.codes[i]);
            EXPECT_EQ(Text(records[i], "station"), "line-3");
            EXPECT_EQ(Text(records[i].value("bay").toObject(), "label"), "7");
            EXPECT_EQ(Text(records[i].value("bay").toObject(), "port"), port);
            // The unit's event carries its record whole.
            const QJsonObject record = units[i].value("record").toObject();
            EXPECT_EQ(Text(units[i], "record_uuid"), Text(records[i], "uuid"));
            EXPECT_EQ(Text(record, "uuid"), Text(records[i], "uuid"));
            EXPECT_EQ(record.value("attempt").toInt(), attempt);
            EXPECT_EQ(Text(units[i], "started"), Text(records[i], "started"));
            EXPECT_EQ(Text(units[i], "ended"), Text(records[i], "ended"));
            EXPECT_EQ(units[i].value("bytes_written").toInt(-1),
                      records[i].value("bytes_written").toInt());
            EXPECT_EQ(Text(units[i], "signature"), "unsigned");
            EXPECT_EQ(Text(units[i], "station"), "line-3");
        }
        EXPECT_EQ(Text(units.back(), "outcome"), c.outcome);
        const QJsonObject result = JsonResult(run);
        EXPECT_EQ(result.value(QString::fromStdString(c.outcome)).toInt(), 1);
        EXPECT_EQ(result.value("passed").toInt() + result.value("failed").toInt(), 1);
        EXPECT_EQ(result.value("retried").toInt(), static_cast<int>(c.codes.size()) - 1);
    }
}

// A bridge lost mid-update that comes back on the same port within 10 s is
// the same unit, tried again without a count of its own: two records, the
// unit passed once.
TEST_F(CliStation, ABridgeLostMidUpdateThatComesBackIsTriedAgain) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "follows the station's looks for bridges by its Linux process id, which the Windows "
        "program's looks are not filed under");
    const VirtualController controller;
    controller.AddLines({"plug_file = plugs.txt"});
    controller.AddLines(BridgeLines(controller, 0, {"answer_ms = 20"}));
    controller.WritePlugs("plugged = 1\n");
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 4000));
    CliProcess station(CliLaunch{{"station", file, "--count", "1", "--json", "--lang", "en",
                                  "--history", history, "--retries", "1"},
                                 {controller.Environment()}});
    ASSERT_TRUE(
        WaitUntil([&] { return std::stoul("0" + controller.State(0)["flash_end"]) >= 96; }));
    const pid_t update = CommandProcess("update", file);
    ASSERT_GT(update, 0);
    // Unplugged until the update has ended and the station has seen it gone.
    controller.WritePlugs("plugged = 0\n");
    ASSERT_TRUE(WaitUntil([&] { return kill(update, 0) != 0; }));
    ASSERT_TRUE(WaitUntilSeen(controller, station, 0, false));
    controller.WritePlugs("plugged = 1\n");

    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<QJsonObject> units = Events(ParseJsonLines(run.out), "unit");
    ASSERT_EQ(units.size(), 2u) << run.out;
    EXPECT_EQ(Unit(units[0]), "TF-0001 failed");
    EXPECT_EQ(units[0].value("code").toInt(), 1);
    EXPECT_EQ(Unit(units[1]), "TF-0001 passed");
    EXPECT_EQ(units[1].value("attempt").toInt(), 2);
    const QJsonObject result = JsonResult(run);
    EXPECT_EQ(result.value("passed").toInt(), 1);
    EXPECT_EQ(result.value("failed").toInt(), 0);
    EXPECT_EQ(result.value("retried").toInt(), 1);
    const std::vector<QJsonObject> records = HistoryRecords(controller);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[1], "outcome"), "link-failure");
    EXPECT_EQ(records[1].value("attempt").toInt(), 1);
    EXPECT_EQ(Text(records[0], "outcome"), "updated");
    EXPECT_EQ(records[0].value("attempt").toInt(), 2);
}

}  // namespace
