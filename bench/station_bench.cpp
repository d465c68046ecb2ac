#include "bench/station_bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/cli_bench.h"
#include "bench/measure.h"
#include "bench/update_bench.h"
#include "device/firmware_file.h"
#include "station/held_file.h"
#include "station/station_board.h"
#include "tests/device/test_files.h"

namespace {

constexpr int kBridges = 4;
constexpr int kRuns = 2;
// Four units in parallel may take this much longer than one alone.
constexpr double kParallelLimit = 1.15;
constexpr double kRunLimitSeconds = 120;

struct StationRun {
    bool passed = false;  // exit 0 and every unit passed
    double seconds = 0;   // start to exit
    std::string failure;
};

class StationRunner {
  public:
    explicit StationRunner(const CliBenchPaths& paths) : paths_(paths) {
        firmware_ = folder_.Write("bench8192.LDR", BenchFile(8192));
    }

    const std::string& Firmware() const { return firmware_; }

    // A station with `bridges` bridges, each a controller in its boot loader,
    // ended by --count once every one has ended.
    StationRun Run(int bridges) {
        const std::string config = (folder_.Path() / "controller.conf").string();
        {
            std::ofstream out(config);
            out << "bridges = " << bridges << "\n";
            for (int i = 0; i < bridges; ++i) {
                const std::string prefix = i == 0 ? "" : "bridge" + std::to_string(i) + ".";
                out << prefix << "start_mode = boot\n"
                    << prefix << "restart_ms = 300\n"
                    << prefix << "bridge_serial = TF-000" << i + 1 << "\n";
            }
        }
        std::vector<std::string> env =
            CliEnvironment(paths_, config, (folder_.Path() / "history.sqlite").string());
        std::vector<std::string> argv{
            paths_.cli, "station", firmware_, "--count", std::to_string(bridges), "--json"};
        std::vector<char*> envp = SpawnList(env);
        std::vector<char*> argp = SpawnList(argv);

        const std::string outPath = (folder_.Path() / "out.json").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        StationRun run;
        const double start = WallSeconds();
        pid_t pid = -1;
        const int failed =
            posix_spawn(&pid, paths_.cli.c_str(), &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            run.failure = "touchflash-cli could not be started";
            return run;
        }
        const ChildEnd end = WaitForChild(pid, kRunLimitSeconds);
        run.seconds = WallSeconds() - start;
        std::ifstream out(outPath);
        std::stringstream text;
        text << out.rdbuf();
        const std::string lines = text.str();
        int passed = 0;
        for (std::size_t at = lines.find("\"outcome\":\"passed\""); at != std::string::npos;
             at = lines.find("\"outcome\":\"passed\"", at + 1)) {
            ++passed;
        }
        run.passed = end.exitCode == 0 && passed == bridges;
        if (!run.passed) {
            run.failure = "exit " + std::to_string(end.exitCode) + ", " + std::to_string(passed) +
                          " of " + std::to_string(bridges) + " units passed";
        }
        return run;
    }

  private:
    CliBenchPaths paths_;
    ScratchFolder folder_;
    std::string firmware_;
};

// The fastest of `kRuns` runs with `bridges` bridges; a failed run at once.
StationRun BestRun(StationRunner& runner, int bridges) {
    StationRun best;
    for (int i = 0; i < kRuns; ++i) {
        const StationRun run = runner.Run(bridges);
        if (!run.passed) {
            return run;
        }
        if (i == 0 || run.seconds < best.seconds) {
            best = run;
        }
    }
    return best;
}

// What a station does with its file once at its start: read and check it,
// hash it and seal its copy; the best of many, in microseconds.
double StationStartMicroseconds(const std::string& firmware) {
    constexpr int kStarts = 200;
    double best = 0;
    for (int i = 0; i < kStarts; ++i) {
        const double start = WallSeconds();
        const FirmwareLoad load = LoadFirmwareFile(firmware);
        const std::string sha256 = ImageSha256(load.image);
        const FileDescriptor held =
            HoldFileBytes(std::span(load.image.bytes).first(load.image.size));
        const double took = (WallSeconds() - start) * 1e6;
        if (load.refusal != FileRefusal::kNone || sha256.empty() || !held.IsOpen()) {
            return -1;
        }
        best = i == 0 ? took : std::min(best, took);
    }
    return best;
}

// The board of 16 bays at work drawn once, in microseconds (best of many),
// and the bytes that draw writes: each draw has one bay's percent moved on,
// so that every one is written. The board draws at most ten times a second.
struct BoardDraw {
    double microseconds = 0;
    std::size_t bytes = 0;
};
BoardDraw BoardDrawMicroseconds() {
    constexpr int kBays = 16;
    constexpr int kDraws = 1000;
    std::ostringstream terminal;
    StationBoard board(terminal, BoardTerminal{true, true, [] { return 120; }},
                       std::chrono::steady_clock::now());
    std::vector<BayName> bays;
    for (int bay = 0; bay < kBays; ++bay) {
        bays.push_back({"1-2." + std::to_string(bay + 1), "bay " + std::to_string(bay + 1)});
    }
    board.NameBays(bays);
    board.SetHeading("Waiting for controllers to update with fw-1.30.LDR (version 1.30)");
    board.SetTally(StationTally{130, 4, 2, 128, 3});
    board.SetServer(ServerCounts{12345, 3, false});
    board.ShowEnd(bays[3], BayState::kFailed, "The controller did not start the new firmware");
    board.ShowEnd(bays[4], BayState::kPassed, "");
    BoardDraw best;
    for (int draw = 0; draw < kDraws; ++draw) {
        for (int bay = 5; bay < kBays; ++bay) {
            board.ShowWork(bays[bay], BayState::kWriting, (draw + bay) % 100, 1);
        }
        const std::size_t before = terminal.tellp();
        const double start = WallSeconds();
        board.ShowBays(true);
        const double took = (WallSeconds() - start) * 1e6;
        if (draw == 0 || took < best.microseconds) {
            best.microseconds = took;
        }
        best.bytes = static_cast<std::size_t>(terminal.tellp()) - before;
    }
    return best;
}

void AddMissed(BenchReport& report, const std::string& why) {
    Figure figure;
    figure.key = "station_parallel_ratio";
    figure.label = "Station: 4 bridges x 8192 B in parallel / one";
    figure.verdict = Verdict::kMissed;
    figure.note = "the station did not update every controller: " + why;
    report.Add(figure);
}

}  // namespace

void RunStationBenches(BenchReport& report, const CliBenchPaths& paths) {
    if (paths.cli.empty() || paths.simFolder.empty()) {
        report.AddPending("station_parallel_ratio", "Station: 4 bridges x 8192 B in parallel / one",
                          "<= 1.15 x", "run through ./scripts/bench (--cli and --sim)");
        return;
    }
    StationRunner runner(paths);
    std::fprintf(stderr, "Station: one bridge, then four at once...\n");
    const StationRun one = BestRun(runner, 1);
    if (!one.passed) {
        AddMissed(report, "one bridge: " + one.failure);
        return;
    }
    const StationRun four = BestRun(runner, kBridges);
    if (!four.passed) {
        AddMissed(report, "four bridges: " + four.failure);
        return;
    }
    Figure wall;
    wall.key = "station_4x8192_s";
    wall.label = "Station: 4 bridges x 8192 B in parallel";
    wall.value = four.seconds;
    wall.unit = "s";
    wall.decimals = 3;
    wall.note = "best of " + std::to_string(kRuns) +
                ": `touchflash-cli station --count 4` from its start to its exit, four "
                "controllers in their boot loaders, each read and updated by processes of its "
                "own";
    report.Add(wall);

    Figure alone;
    alone.key = "station_1x8192_s";
    alone.label = "  one bridge alone";
    alone.value = one.seconds;
    alone.unit = "s";
    alone.decimals = 3;
    alone.note = "best of " + std::to_string(kRuns) + ": the same with one bridge and --count 1";
    report.Add(alone);

    Figure ratio;
    ratio.key = "station_parallel_ratio";
    ratio.label = "  ratio to one bridge alone";
    ratio.value = four.seconds / one.seconds;
    ratio.unit = "x";
    ratio.decimals = 4;
    ratio.target = "<= " + FormatNumber(kParallelLimit, 2) + " x";
    ratio.verdict = AtMost(ratio.value, kParallelLimit);
    report.Add(ratio);

    Figure held;
    held.key = "station_start_us";
    held.label = "Station start: the file read, hashed and held";
    held.value = StationStartMicroseconds(runner.Firmware());
    held.unit = "us";
    held.decimals = 1;
    held.note =
        "best of 200, in-process: the 8192-byte file loaded and checked, its SHA-256 "
        "and its sealed copy, once per station";
    report.Add(held);

    const BoardDraw draw = BoardDrawMicroseconds();
    Figure board;
    board.key = "station_board_draw_us";
    board.label = "Station board: one draw of 16 bays";
    board.value = draw.microseconds;
    board.unit = "us";
    board.decimals = 1;
    board.note =
        "best of 1000, in-process: heading, 16 rows (11 writing, a PASS, a FAIL, "
        "three waiting) and the tally with a server, in colour, " +
        std::to_string(draw.bytes) + " bytes; drawn at most ten times a second";
    report.Add(board);
}
