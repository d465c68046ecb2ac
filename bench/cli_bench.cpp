/*
 * Measures the command-line program from outside: spawns it against the virtual controller, reads
 * its standard output through a pipe and stamps each line as it arrives. CliRunner prepares the
 * controller configuration, the firmware file and the history path once, then each Run turns one
 * process into a CliRunFigures. The functions that add figures derive spans from the arrival times
 * of the JSON progress events and put the results in the BenchReport. A failed run ends its group
 * early with one missed figure under the group's main key. RunCliBenches runs the groups in turn
 * and needs both paths set.
 */
#include "bench/cli_bench.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "bench/measure.h"
#include "bench/update_bench.h"
#include "tests/device/test_files.h"

// POSIX leaves the declaration of this null-terminated list of "NAME=value" strings to the
// program; CliEnvironment walks it.
extern char** environ;

namespace {

constexpr int kStartRuns = 5;
constexpr int kUpdateRuns = 2;
// The write may take 1 % longer than the floor: with a floor of 5.14 s the limit is 1.01 * 5.14 =
// 5.1914 s.
constexpr double kWriteSlack = 1.01;
constexpr double kMemoryLimitMib = 20;
// Bounds one whole run: reading the output and waiting for the exit share these 60 seconds.
constexpr double kRunLimitSeconds = 60;

// One run of the command line: when each line of its standard output came,
// its exit code and its peak memory.
struct CliRunFigures {
    // Stays -1 when the pipe or the spawn fails, so callers that test for 0 treat a run that never
    // started like a failed one.
    int exitCode = -1;
    // Negative means that no output came; AddStartUp tests for that besides the exit code.
    double firstOutputSeconds = -1;  // from the start
    double totalSeconds = 0;
    std::vector<std::pair<double, std::string>> lines;  // seconds from the start, text
    long maxRssKib = 0;
};

// Runs the command line repeatedly with the same configuration, firmware file and history, all
// kept in one scratch folder. The folder has to outlive the runs, as the child gets paths into it.
class CliRunner {
  public:
    // `controller`: the virtual controller's configuration for every run.
    explicit CliRunner(const CliBenchPaths& paths,
                       const std::string& controller = "start_mode = boot\nrestart_ms = 300\n")
        : paths_(paths) {
        config_ = (folder_.Path() / "controller.conf").string();
        // The temporary stream is closed at the end of this statement, so the configuration is on
        // disk before the first run can read it.
        std::ofstream(config_) << controller;
        firmware_ = folder_.Write("bench8192.LDR", BenchFile(8192));
    }

    const std::string& Firmware() const { return firmware_; }

    // Starts the program with `args` after its own path and blocks until it has ended or the limit
    // has passed. When nothing could be started, the default figures come back.
    CliRunFigures Run(const std::vector<std::string>& args) {
        CliRunFigures figures;
        // The updates it measures are recorded in its own scratch history.
        std::vector<std::string> env =
            CliEnvironment(paths_, config_, (folder_.Path() / "history.sqlite").string());
        std::vector<std::string> argv{paths_.cli};
        argv.insert(argv.end(), args.begin(), args.end());
        // The pointers lead into the strings of `env` and `argv`, so both vectors must be complete
        // here and stay unchanged until the spawn has returned.
        std::vector<char*> envp = SpawnList(env);
        std::vector<char*> argp = SpawnList(argv);

        int out[2];
        // Close-on-exec keeps the pipe's original descriptors out of the started program. The copy
        // that the dup2 action makes as descriptor 1 does not inherit the flag and stays open
        // there.
        if (pipe2(out, O_CLOEXEC) != 0) {
            return figures;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Taken before the spawn, so that creating the process and loading the program count as
        // start-up time.
        const double start = WallSeconds();
        pid_t pid = -1;
        const int failed =
            posix_spawn(&pid, paths_.cli.c_str(), &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its own write end, or read() would never report the end of the
        // output after the child closes its side. It can do so only after the spawn, which copies
        // that descriptor.
        close(out[1]);
        if (failed != 0) {
            close(out[0]);
            return figures;
        }
        ReadLines(out[0], start, figures);
        close(out[0]);
        // Its output has ended; a program that still does not end within
        // what is left of the limit is stopped.
        const ChildEnd end =
            WaitForChild(pid, std::max(0.0, kRunLimitSeconds - (WallSeconds() - start)));
        figures.exitCode = end.exitCode;
        figures.maxRssKib = end.maxRssKib;
        // Taken after the wait, so the total includes what the program still does between closing
        // its output and exiting.
        figures.totalSeconds = WallSeconds() - start;
        return figures;
    }

  private:
    // Every line with the time it arrived, until the program closes its output.
    static void ReadLines(int fd, double start, CliRunFigures& figures) {
        // Holds the bytes of a line whose newline has not arrived yet: after "ab\ncd" the line
        // "ab" is recorded and "cd" waits for the next read.
        std::string pending;
        while (WallSeconds() - start < kRunLimitSeconds) {
            pollfd ready{fd, POLLIN, 0};
            // The 100 ms timeout brings a silent program back to the loop's time check; without it
            // the run limit could not take effect here.
            if (poll(&ready, 1, 100) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            // One time for everything this read delivered: lines that arrive together get the same
            // stamp.
            const double now = WallSeconds() - start;
            // Zero is the end of the output, a negative value a read error; both end the reading.
            if (got <= 0) {
                return;
            }
            if (figures.firstOutputSeconds < 0) {
                figures.firstOutputSeconds = now;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                figures.lines.emplace_back(now, pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }

    CliBenchPaths paths_;
    ScratchFolder folder_;
    std::string config_;
    std::string firmware_;
};

bool IsProgress(const std::string& line) {
    return line.find("\"event\":\"progress\"") != std::string::npos;
}

// From the gauge's start (the first progress event) to the last chunk's.
struct WriteSpan {
    bool complete = false;
    int chunks = 0;
    double seconds = 0;
};

// The first progress event marks the start and each later one a chunk, so 258 events make 257
// chunks. Without events the count is held at 0 and the span stays incomplete. A run counts as
// complete only with exit code 0 and the full number of chunks.
WriteSpan WriteSpanOf(const CliRunFigures& run) {
    WriteSpan span;
    double first = -1;
    double last = -1;
    int events = 0;
    for (const auto& [at, line] : run.lines) {
        if (!IsProgress(line)) {
            continue;
        }
        if (events++ == 0) {
            first = at;
        }
        last = at;
    }
    span.chunks = std::max(0, events - 1);
    span.seconds = last - first;
    span.complete = run.exitCode == 0 && span.chunks == kLargestFileChunks;
    return span;
}

// Keeps the fastest of the runs, as other load on the machine can only lengthen a start. The
// figure has no target, so a slow start is reported without being judged; only a failed run gives
// a missed verdict.
void AddStartUp(BenchReport& report, CliRunner& runner) {
    double best = -1;
    for (int i = 0; i < kStartRuns; ++i) {
        const CliRunFigures run = runner.Run({"info", "--json", "--lang", "en"});
        if (run.exitCode != 0 || run.firstOutputSeconds < 0) {
            Figure figure;
            figure.key = "cli_start_ms";
            figure.label = "Command line: start to first output";
            figure.verdict = Verdict::kMissed;
            figure.note =
                "touchflash-cli info did not succeed (exit " + std::to_string(run.exitCode) + ")";
            report.Add(figure);
            return;
        }
        if (best < 0 || run.firstOutputSeconds < best) {
            best = run.firstOutputSeconds;
        }
    }
    Figure figure;
    figure.key = "cli_start_ms";
    figure.label = "Command line: start to first output";
    figure.value = best * 1000;
    figure.unit = "ms";
    figure.decimals = 1;
    figure.note = "best of " + std::to_string(kStartRuns) +
                  ": `touchflash-cli info --json` from its start to its first line (the device "
                  "banner, after the device-information read)";
    report.Add(figure);
}

// Yields four figures from the same runs: write time, its ratio to the floor, total time and peak
// memory.
void AddUpdate(BenchReport& report, CliRunner& runner) {
    CliRunFigures best;
    WriteSpan bestSpan;
    long peakKib = 0;
    for (int i = 0; i < kUpdateRuns; ++i) {
        const CliRunFigures run = runner.Run({"update", runner.Firmware(), "--json", "--yes"});
        const WriteSpan span = WriteSpanOf(run);
        // The peak is taken over all the runs, not just from the fastest one, so a single run with
        // high use is enough to miss the memory target.
        peakKib = std::max(peakKib, run.maxRssKib);
        if (!span.complete) {
            Figure figure;
            figure.key = "cli_update_8192_write_s";
            figure.label = "Command line: update 8192 B, write";
            figure.verdict = Verdict::kMissed;
            figure.note = "the update did not go through (exit " + std::to_string(run.exitCode) +
                          ", " + std::to_string(span.chunks) + " chunks)";
            report.Add(figure);
            return;
        }
        if (i == 0 || span.seconds < bestSpan.seconds) {
            // The run is kept along with its span, so the total reported below belongs to the run
            // with the fastest write, even if another one had a shorter total.
            best = run;
            bestSpan = span;
        }
    }
    const double limit = kWriteSlack * kFloorSeconds;
    Figure write;
    write.key = "cli_update_8192_write_s";
    write.label = "Command line: update 8192 B, write";
    write.value = bestSpan.seconds;
    write.unit = "s";
    write.decimals = 3;
    write.target = "<= " + FormatNumber(limit, 3) + " s";
    write.verdict = AtMost(bestSpan.seconds, limit);
    write.note = "best of " + std::to_string(kUpdateRuns) +
                 ": from the gauge's start to the last of 257 chunks, as its --json progress "
                 "events arrive";
    report.Add(write);

    Figure ratio;
    ratio.key = "cli_update_8192_write_ratio";
    ratio.label = "  ratio to the 5.14 s floor";
    ratio.value = bestSpan.seconds / kFloorSeconds;
    ratio.unit = "x";
    ratio.decimals = 4;
    ratio.target = "<= " + FormatNumber(kWriteSlack, 4) + " x";
    // Dividing both the time and its limit by the floor does not change the comparison, so the
    // verdict is taken over instead of being rounded anew.
    ratio.verdict = write.verdict;
    report.Add(ratio);

    Figure total;
    total.key = "cli_update_8192_total_s";
    total.label = "  from start to exit";
    total.value = best.totalSeconds;
    total.unit = "s";
    total.decimals = 3;
    total.note = "start-up, device read, file, write and whatever follows the last chunk";
    report.Add(total);

    Figure memory;
    memory.key = "cli_peak_rss_mib";
    memory.label = "Command line: peak memory over an update";
    // The peak is in KiB: the limit of 20 MiB corresponds to 20480, and reaching it exactly
    // already misses the target.
    memory.value = peakKib / 1024.0;
    memory.unit = "MiB";
    memory.decimals = 1;
    memory.target = "< " + FormatNumber(kMemoryLimitMib, 0) + " MiB";
    memory.verdict = memory.value < kMemoryLimitMib ? Verdict::kMet : Verdict::kMissed;
    memory.note = "maximum resident set of the process (wait4), over " +
                  std::to_string(kUpdateRuns) + " updates";
    report.Add(memory);
}

// The controller's absence after it refused the first block (R1) and the
// time from the last chunk until the new application answers (R2).
constexpr double kRestartSeconds = 1.0;
constexpr double kStartSeconds = 0.65;
// What the update may take beyond its chunk run: a restart is seen at the
// earliest at the answer deadline of the read that went out while the
// controller was away, hence more than R1 + R2.
constexpr double kBeyondSlackSeconds = 1.3;
constexpr int kFromApplicationRuns = 5;

// From the progress event of the image's first chunk to the last one's, with
// the first chunk's own share: the run of 257 chunks.
double ChunkRunSeconds(const CliRunFigures& run) {
    std::vector<double> events;
    for (const auto& [at, line] : run.lines) {
        if (IsProgress(line)) {
            events.push_back(at);
        }
    }
    // With two events `chunks` would be 1 and the division below would be by zero.
    if (events.size() < 3) {
        return 0;
    }
    const double chunks = static_cast<double>(events.size() - 1);
    // The wait for the first chunk includes the refusal and the restart, so it is left out and
    // replaced by an average chunk. With 258 events, 256 intervals are measured and scaled by
    // 257/256: 5.12 s become 5.14 s.
    return (events.back() - events[1]) * chunks / (chunks - 1);
}

// The update of a controller that runs its application: it refuses the first
// block, restarts into its boot loader, takes the image and starts it. What
// the command line spends beyond the chunk run is bounded by the two restarts.
void AddUpdateFromApplication(BenchReport& report, const CliBenchPaths& paths) {
    const std::string controller =
        "start_mode = app\napp.app_version = 120\nrestart_ms = " +
        std::to_string(static_cast<int>(kRestartSeconds * 1000)) +
        "\nidle_start_ms = " + std::to_string(static_cast<int>(kStartSeconds * 1000)) + "\n";
    // Needs a runner of its own, since the configuration is fixed when a runner is built and this
    // controller starts in its application.
    CliRunner runner(paths, controller);
    std::vector<double> beyond;
    for (int i = 0; i < kFromApplicationRuns; ++i) {
        const CliRunFigures run = runner.Run({"update", runner.Firmware(), "--json", "--yes"});
        const WriteSpan span = WriteSpanOf(run);
        if (!span.complete) {
            Figure figure;
            figure.key = "cli_update_from_app_beyond_s";
            figure.label = "Command line: update 8192 B from the application, beyond the chunks";
            figure.verdict = Verdict::kMissed;
            figure.note = "the update did not go through (exit " + std::to_string(run.exitCode) +
                          ", " + std::to_string(span.chunks) + " chunks)";
            report.Add(figure);
            return;
        }
        beyond.push_back(run.totalSeconds - ChunkRunSeconds(run));
    }
    std::sort(beyond.begin(), beyond.end());
    // The middle of the sorted values, index 2 of 5, so that one unusually slow or fast run does
    // not decide the verdict.
    const double median = beyond[beyond.size() / 2];
    // 1.0 + 0.65 + 1.3 = 2.95 s.
    const double limit = kRestartSeconds + kStartSeconds + kBeyondSlackSeconds;
    Figure figure;
    figure.key = "cli_update_from_app_beyond_s";
    figure.label = "Command line: update 8192 B from the application, beyond the chunks";
    figure.value = median;
    figure.unit = "s";
    figure.decimals = 3;
    figure.target = "<= " + FormatNumber(limit, 2) + " s";
    figure.verdict = AtMost(median, limit);
    figure.note = "median of " + std::to_string(kFromApplicationRuns) +
                  ": start to exit less the 257 chunks' run, the controller away " +
                  FormatNumber(kRestartSeconds, 2) + " s after the refused first block and " +
                  "its new application answering " + FormatNumber(kStartSeconds, 2) +
                  " s after the last chunk";
    report.Add(figure);
}

}  // namespace

// Passes on the caller's environment except for the library path and every TOUCHFLASH_ variable,
// so settings of the calling shell cannot affect a run. The three entries added at the end then
// occur only once.
std::vector<std::string> CliEnvironment(const CliBenchPaths& paths, const std::string& config,
                                        const std::string& history) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("TOUCHFLASH_", 0) != 0 && text.rfind("LD_LIBRARY_PATH=", 0) != 0) {
            env.push_back(text);
        }
    }
    env.push_back("LD_LIBRARY_PATH=" + paths.simFolder);
    env.push_back("TOUCHFLASH_SIM_CONFIG=" + config);
    env.push_back("TOUCHFLASH_HISTORY=" + history);
    return env;
}

// Builds the null-terminated pointer array that posix_spawn expects for arguments and environment.
// It takes the strings by non-const reference because the pointers are writable and refer to the
// caller's own storage.
std::vector<char*> SpawnList(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

void RunCliBenches(BenchReport& report, const CliBenchPaths& paths) {
    // Without the paths only the write time is listed, as pending and under the key it has when
    // measured; the other figures are left out.
    if (paths.cli.empty() || paths.simFolder.empty()) {
        report.AddPending("cli_update_8192_write_s", "Command line: update 8192 B, write",
                          "<= 5.191 s", "run through ./scripts/bench (--cli and --sim)");
        return;
    }
    CliRunner runner(paths);
    std::fprintf(stderr, "Command line: start-up...\n");
    AddStartUp(report, runner);
    std::fprintf(stderr, "Command line: updates of the 8192-byte file...\n");
    AddUpdate(report, runner);
    std::fprintf(stderr, "Command line: updates from the application...\n");
    AddUpdateFromApplication(report, paths);
}
