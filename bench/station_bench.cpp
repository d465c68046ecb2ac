#include "bench/station_bench.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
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
// A station of a line: as many bridges as two hubs give.
constexpr int kManyBridges = 16;
constexpr int kRuns = 2;
// Four units in parallel may take this much longer than one alone; sixteen this much.
constexpr double kParallelLimit = 1.15;
constexpr double kManyLimit = 1.05;
constexpr double kRunLimitSeconds = 120;

struct StationRun {
    bool passed = false;  // exit 0 and every unit passed
    double seconds = 0;   // start to exit
    // The station's own process, its children apart: CPU (user and system)
    // and its peak resident memory.
    double ownCpuSeconds = 0;
    long peakRssKib = 0;
    std::string failure;
};

// The user and system CPU of the process `pid` itself, from /proc (its
// children's apart), in seconds; -1 when it cannot be read.
double OwnCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3 to 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) {
        fields >> field;
    }
    if (!(fields >> utime >> stime)) {
        return -1;
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The peak resident memory of the process `pid` so far (VmHWM), or 0.
long PeakRssKib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Waits for the station `pid` to end, its peak memory read as it runs (it
// only grows) and its own CPU once it has exited, before it is reaped.
// After `seconds` it is asked to end, and killed 5 s later.
ChildEnd WatchStation(pid_t pid, double seconds, StationRun& run) {
    ChildEnd end;
    double askAt = WallSeconds() + seconds;
    bool asked = false;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            return end;
        }
        if (info.si_pid == pid) {
            run.ownCpuSeconds = OwnCpuSeconds(pid);
            int status = 0;
            waitpid(pid, &status, 0);
            end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return end;
        }
        run.peakRssKib = std::max(run.peakRssKib, PeakRssKib(pid));
        if (WallSeconds() > askAt) {
            kill(pid, asked ? SIGKILL : SIGTERM);
            asked = true;
            askAt = WallSeconds() + 5;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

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
                    << prefix << "bridge_serial = TF-" << 1001 + i << "\n";
            }
        }
        std::vector<std::string> env =
            CliEnvironment(paths_, config, (folder_.Path() / "history.sqlite").string());
        std::vector<std::string> argv{
            paths_.cli, "station",   firmware_, "--count", std::to_string(bridges),
            "--json",   "--station", "bench"};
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
        const ChildEnd end = WatchStation(pid, kRunLimitSeconds, run);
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

void AddMissed(BenchReport& report, const char* key, const std::string& label,
               const std::string& why) {
    Figure figure;
    figure.key = key;
    figure.label = label;
    figure.verdict = Verdict::kMissed;
    figure.note = "the station did not update every controller: " + why;
    report.Add(figure);
}

// The figures of a run with `bridges` bridges against `one` alone: its wall
// time, its ratio to one unit's (at most `limit`), the station's own CPU and
// peak memory per bay.
void AddParallelFigures(BenchReport& report, const StationRun& many, const StationRun& one,
                        int bridges, double limit) {
    const std::string n = std::to_string(bridges);
    const std::string keyOf = "station_" + n + "x8192";
    Figure wall;
    wall.key = keyOf + "_s";
    wall.label = "Station: " + n + " bridges x 8192 B in parallel";
    wall.value = many.seconds;
    wall.unit = "s";
    wall.decimals = 3;
    wall.note = "best of " + std::to_string(kRuns) + ": `touchflash-cli station --count " + n +
                "` from its start to its exit, " + n +
                " controllers in their boot loaders, each read and updated by processes of its "
                "own";
    report.Add(wall);

    Figure ratio;
    ratio.key = bridges == kBridges ? "station_parallel_ratio" : keyOf + "_ratio";
    ratio.label = "  ratio to one bridge alone";
    ratio.value = many.seconds / one.seconds;
    ratio.unit = "x";
    ratio.decimals = 4;
    ratio.target = "<= " + FormatNumber(limit, 2) + " x";
    ratio.verdict = AtMost(ratio.value, limit);
    report.Add(ratio);

    Figure cpu;
    cpu.key = keyOf + "_own_cpu_ms_per_bay";
    cpu.label = "  the station's own CPU per bay";
    cpu.value = many.ownCpuSeconds * 1000 / bridges;
    cpu.unit = "ms";
    cpu.decimals = 2;
    cpu.note =
        "user and system time of the station process itself (/proc/PID/stat, its "
        "children apart), over the run, divided by the bays";
    report.Add(cpu);

    Figure memory;
    memory.key = keyOf + "_peak_rss_kib_per_bay";
    memory.label = "  the station's peak memory per bay";
    memory.value = static_cast<double>(many.peakRssKib) / bridges;
    memory.unit = "KiB";
    memory.decimals = 1;
    memory.note = "the station process's peak resident memory (VmHWM, " +
                  std::to_string(many.peakRssKib) + " KiB in all) divided by the bays";
    report.Add(memory);
}

}  // namespace

void RunStationBenches(BenchReport& report, const CliBenchPaths& paths) {
    const std::string label4 = "Station: 4 bridges x 8192 B in parallel / one";
    const std::string label16 = "Station: 16 bridges x 8192 B in parallel / one";
    if (paths.cli.empty() || paths.simFolder.empty()) {
        report.AddPending("station_parallel_ratio", label4, "<= 1.15 x",
                          "run through ./scripts/bench (--cli and --sim)");
        report.AddPending("station_16x8192_ratio", label16, "<= 1.05 x",
                          "run through ./scripts/bench (--cli and --sim)");
        return;
    }
    StationRunner runner(paths);
    std::fprintf(stderr, "Station: one bridge, then four, then sixteen at once...\n");
    const StationRun one = BestRun(runner, 1);
    if (!one.passed) {
        AddMissed(report, "station_parallel_ratio", label4, "one bridge: " + one.failure);
        return;
    }
    const StationRun four = BestRun(runner, kBridges);
    if (!four.passed) {
        AddMissed(report, "station_parallel_ratio", label4, "four bridges: " + four.failure);
    } else {
        AddParallelFigures(report, four, one, kBridges, kParallelLimit);
    }
    const StationRun sixteen = BestRun(runner, kManyBridges);
    if (!sixteen.passed) {
        AddMissed(report, "station_16x8192_ratio", label16, "sixteen bridges: " + sixteen.failure);
    } else {
        AddParallelFigures(report, sixteen, one, kManyBridges, kManyLimit);
    }

    Figure alone;
    alone.key = "station_1x8192_s";
    alone.label = "  one bridge alone";
    alone.value = one.seconds;
    alone.unit = "s";
    alone.decimals = 3;
    alone.note = "best of " + std::to_string(kRuns) + ": the same with one bridge and --count 1";
    report.Add(alone);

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
