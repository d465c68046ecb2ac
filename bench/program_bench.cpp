/*
 * Measures the whole flashing program from outside. It starts a private copy as a child process
 * with the benchmark's agent preloaded, reads the key=value report that run leaves behind, and
 * turns the values into figures with a verdict. Start-up is measured first, because a program
 * without a finished window makes the later measurements pointless: they are then entered as
 * pending and the rest is skipped. After it come two runs at rest, two updates that differ only in
 * the exchange log, and one update of a controller that starts in its application. The runs follow
 * one another and share one scratch folder, but each has a report file of its own.
 */
#include "bench/program_bench.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "bench/measure.h"
#include "bench/update_bench.h"
#include "tests/device/test_files.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace {

// An odd count, so that the median is a time that really occurred: with 5 runs it is the third of
// the sorted times.
constexpr int kStartRuns = 5;
// An exclusive limit: 299.9 ms meets it, 300 ms does not.
constexpr double kStartLimitMs = 300;
// The window at rest: its own work on top of the monitor's polls, and with
// no bridge only the failed searches.
constexpr double kIdleConnectedLimitPercent = 0.2;
constexpr double kIdleNoBridgeLimitPercent = 0.1;
// Compared in MiB, while the runs report KiB. 61440 KiB is exactly 60 MiB and already misses the
// limit.
constexpr double kMemoryLimitMib = 60;
// The one lower bound among these limits: larger gaps are better, and exactly 20.0 ms still
// passes.
constexpr double kWriteGapLimitMs = 20.0;

using Values = std::map<std::string, std::string>;

// One started run of the program: what is needed to wait for it, to time it from its start and to
// find its report.
struct Child {
    // Stays -1 when the program could not be started.
    pid_t pid = -1;
    // Taken from CLOCK_MONOTONIC just before the spawn, so the cost of creating the process counts
    // as start-up time.
    long long spawnNs = 0;
    std::string reportPath;
};

// Nanoseconds on the monotonic clock. That clock is common to the processes of one system and is
// not moved by setting the time of day, so a reading taken here can be subtracted from one taken
// in the child, provided both use the same clock.
long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Owns the scratch folder with everything the runs need and starts the program in a controlled
// environment. The files are prepared once in the constructor and shared by all runs. Start does
// not wait: the caller must wait for the child before it starts the next one, or the two would
// compete for the processor and distort the figures.
class ProgramRunner {
  public:
    explicit ProgramRunner(const ProgramBenchPaths& paths) : paths_(paths) {
        // A copy of the program in a folder of its own, so that its settings
        // file (beside it) is the benchmark's and not the build's.
        program_ = (folder_.Path() / "touchflash").string();
        // Throws if the source is missing, which is why RunProgramBenches checks the paths before
        // it creates a runner.
        std::filesystem::copy_file(paths.program, program_);
        config_ = (folder_.Path() / "controller.conf").string();
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before any run can read it.
        std::ofstream(config_) << "start_mode = boot\nrestart_ms = 300\n";
        // Runs application 1.00, so the update writes its first block alone,
        // is refused and waits for the restarted controller.
        applicationConfig_ = (folder_.Path() / "application.conf").string();
        std::ofstream(applicationConfig_)
            << "start_mode = app\napp.app_version = 100\nrestart_ms = 300\n";
        firmware_ = folder_.Write("bench8192.LDR", BenchFile(8192));
    }

    const std::string& Firmware() const { return firmware_; }

    // `application`: the controller runs its application at start.
    Child Start(const std::vector<std::string>& settings, bool application = false) {
        Child child;
        // A new number for each run gives a new file name. With a shared name, WaitForValue could
        // find a key left by the previous run and return before the new program had done anything.
        child.reportPath =
            (folder_.Path() / ("report" + std::to_string(++runs_) + ".txt")).string();
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            // rfind with position 0 matches only at the start of the text, so this is a prefix
            // test. Variables set below are dropped here to avoid duplicate names, where it would
            // be unclear which one wins. Dropping the whole TOUCHFLASH_ group also keeps settings
            // from the caller's shell out of the measurement.
            if (text.rfind("TOUCHFLASH_", 0) != 0 && text.rfind("LD_PRELOAD=", 0) != 0 &&
                text.rfind("LD_LIBRARY_PATH=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0) {
                env.push_back(text);
            }
        }
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("LD_LIBRARY_PATH=" + paths_.simFolder);
        env.push_back("LD_PRELOAD=" + paths_.agent);
        env.push_back("TOUCHFLASH_SIM_CONFIG=" + (application ? applicationConfig_ : config_));
        env.push_back("TOUCHFLASH_BENCH_REPORT=" + child.reportPath);
        // The caller's settings must be in place before the pointers are taken below. Adding to
        // env afterwards could move its strings and leave envp pointing at freed memory.
        env.insert(env.end(), settings.begin(), settings.end());
        std::vector<char*> envp;
        for (std::string& text : env) {
            envp.push_back(text.data());
        }
        // The list has no length of its own; the null pointer marks its end, as it does in argv.
        envp.push_back(nullptr);
        // posix_spawn takes argv as pointers to non-const characters, so it gets a local copy and
        // not the member's buffer.
        std::string program = program_;
        char* argv[] = {program.data(), nullptr};

        // The program's own messages (the virtual controller's notes) go to a file.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = (folder_.Path() / "stderr.txt").string();
        // Descriptor 2 is standard error. The file name is the same for all runs, and O_APPEND
        // without O_TRUNC keeps the messages of earlier runs.
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        child.spawnNs = MonotonicNs();
        // posix_spawn returns an error number instead of setting errno, and leaves the pid
        // unspecified on failure; hence the explicit -1.
        if (posix_spawn(&child.pid, program_.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            child.pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

  private:
    ProgramBenchPaths paths_;
    ScratchFolder folder_;
    std::string program_;
    std::string config_;
    std::string applicationConfig_;
    std::string firmware_;
    // Counts the starts, only to number the report files.
    int runs_ = 0;
};

// Reads a report of key=value lines. Each line is split at its first '=', so a value may contain
// further ones: "a=b=c" gives key "a" and value "b=c". Lines without '=' are skipped, the first of
// two equal keys wins because emplace does not overwrite, and a file that does not exist yet gives
// an empty map.
Values ReadValues(const std::string& path) {
    Values values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return values;
}

// Waits up to `seconds` for `key` to appear in the child's report.
bool WaitForValue(const Child& child, const std::string& key, double seconds, Values& values) {
    const double until = WallSeconds() + seconds;
    for (;;) {
        // The report is read before the deadline is checked, so even a wait of 0 seconds looks
        // once. On failure the caller is left with the last state read.
        values = ReadValues(child.reportPath);
        if (values.count(key) != 0) {
            return true;
        }
        // With WNOHANG, waitpid returns 0 while the child is still running. Any other result ends
        // the wait early instead of using up the full time on a program that has gone.
        if (WallSeconds() > until || waitpid(child.pid, nullptr, WNOHANG) != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

double NsToMs(long long ns) {
    return static_cast<double>(ns) / 1e6;
}

// A missing key counts as 0, so two missing times give a duration of 0. A value that does not
// begin with a number makes std::stoll throw.
long long ValueNs(const Values& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? 0 : std::stoll(found->second);
}

// Enters the seven figures that have a target as pending, all with the same reason. It must run
// before any real figure is added, or a key would appear twice. The keys and labels repeat those
// in the measuring functions and have to be changed together with them; the targets are written
// out here as text and do not follow the constants.
void AddPendingProgramFigures(BenchReport& report, const std::string& why) {
    report.AddPending("startup_ms", "Start-up to the window shown", "< 300 ms", why);
    report.AddPending("idle_program_connected_pct", "Idle, program, controller connected",
                      "< 0.2 %", why);
    report.AddPending("idle_program_nobridge_pct", "Idle, program, no bridge", "< 0.1 %", why);
    report.AddPending("program_update_8192_s", "Program: update 8192 B, write", "<= 5.294 s", why);
    report.AddPending("program_peak_rss_mib", "Program: peak memory over an update", "< 60 MiB",
                      why);
    report.AddPending("program_exchange_log_ratio", "Program: exchange log on / off", "<= 1.03 x",
                      why);
    report.AddPending("program_write_gap_ms",
                      "Program: smallest gap, answer to firmware write (from the application)",
                      ">= 20.0 ms", why);
}

// Start-up: process start to the main window's first paint, median of runs.
bool MeasureStartup(BenchReport& report, ProgramRunner& runner) {
    std::vector<double> times;
    std::string firstRun;
    for (int run = 0; run < kStartRuns; ++run) {
        Child child = runner.Start({"TOUCHFLASH_BENCH_QUIT=shown"});
        Values values;
        const bool painted = WaitForValue(child, "window", 20, values);
        // Each run is over before the next begins, so no two start-ups overlap.
        WaitForChild(child.pid, 20);
        if (!painted) {
            AddPendingProgramFigures(report, "the program showed no window");
            return false;
        }
        // Read again after the end of the run: the wait returned as soon as "window" appeared, and
        // the other values need not have been written by then.
        values = ReadValues(child.reportPath);
        // A missing key reads as an empty string here and is treated as an unfinished window.
        if (values["window"] != "complete") {
            AddPendingProgramFigures(report,
                                     "the program's window is not finished yet "
                                     "(no SpeedButtonUpdateDevice)");
            return false;
        }
        // For example, a spawn at 1,000,000,000 ns and a first paint at 1,182,500,000 ns give
        // 182.5 ms.
        times.push_back(NsToMs(ValueNs(values, "painted_ns") - child.spawnNs));
        if (run == 0) {
            firstRun = FormatNumber(times.back(), 1);
        }
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    Figure figure;
    figure.key = "startup_ms";
    figure.label = "Start-up to the window shown";
    // Times of 181, 185, 190, 210 and 400 ms give index 5 / 2 = 2, so 190 ms; the one slow run
    // does not move the result and shows only in the note.
    figure.value = sorted[sorted.size() / 2];
    figure.unit = "ms";
    figure.decimals = 1;
    figure.target = "< " + FormatNumber(kStartLimitMs, 0) + " ms";
    figure.verdict = figure.value < kStartLimitMs ? Verdict::kMet : Verdict::kMissed;
    figure.note = "median of " + std::to_string(kStartRuns) +
                  " runs from process start to the "
                  "first paint of the main window (offscreen); first run " +
                  firstRun + " ms, slowest " + FormatNumber(sorted.back(), 1) + " ms";
    report.Add(figure);
    return true;
}

// Share of one processor the program uses while nobody touches it, taken as the difference of two
// CPU readings so that start-up is left out. With a bridge the clock starts after the controller
// is announced, without one after the first paint.
void MeasureIdle(BenchReport& report, ProgramRunner& runner, bool bridgePresent,
                 double idleSeconds) {
    const std::string key =
        bridgePresent ? "idle_program_connected_pct" : "idle_program_nobridge_pct";
    Figure figure;
    figure.key = key;
    figure.label =
        bridgePresent ? "Idle, program, controller connected" : "Idle, program, no bridge";
    figure.unit = "%";
    figure.decimals = 3;
    const double limit = bridgePresent ? kIdleConnectedLimitPercent : kIdleNoBridgeLimitPercent;
    figure.target = "< " + FormatNumber(limit, 1) + " %";

    std::vector<std::string> settings;
    if (!bridgePresent) {
        settings.push_back("TOUCHFLASH_BENCH_BRIDGES=0");
    }
    Child child = runner.Start(settings);
    Values values;
    const std::string ready = bridgePresent ? "announced_ns" : "painted_ns";
    // No rest to measure without the ready key: the figure is entered as missed, and the remaining
    // measurements still go ahead.
    if (!WaitForValue(child, ready, 20, values)) {
        WaitForChild(child.pid, 0);
        figure.verdict = Verdict::kMissed;
        figure.note = bridgePresent ? "the controller was never announced" : "no window";
        report.Add(figure);
        return;
    }
    // Past start-up and the first polls.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const ProcessCpu before = OtherProcessCpu(child.pid);
    const double wallStart = WallSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const ProcessCpu after = OtherProcessCpu(child.pid);
    // The elapsed time is measured, not assumed, because a sleep may last longer than asked.
    const double wall = WallSeconds() - wallStart;
    WaitForChild(child.pid, 0);
    // The earlier copy dates from the moment the ready key appeared, so the paint counts are taken
    // from a fresh read.
    values = ReadValues(child.reportPath);
    const double cpu = CpuSecondsBetween(before, after);
    // 0.015 s of CPU in 10 s is 0.15 %: within the limit with a controller, over it without a
    // bridge.
    figure.value = 100.0 * cpu / wall;
    figure.verdict = figure.value < limit ? Verdict::kMet : Verdict::kMissed;
    figure.note = FormatNumber(cpu * 1000, 1) + " ms CPU in " + FormatNumber(wall, 2) + " s";
    if (values.count("paints") != 0) {
        figure.note +=
            "; over the whole run at rest " + values["paints"] + " paints: " + values["paint_time"];
    }
    // An announced controller means the run did not measure the case without a bridge, so it
    // overrides a verdict that the CPU time alone had met.
    if (!bridgePresent && values.count("announced_ns") != 0) {
        figure.verdict = Verdict::kMissed;
        figure.note += "; but a controller was announced";
    }
    report.Add(figure);
}

// Outcome of one update run, taken partly from the agent's report and partly from the ended
// process.
struct ProgramUpdate {
    bool succeeded = false;
    std::string result;
    double seconds = 0;
    double writeSeconds = 0;  // to the last chunk's answer; the check follows
    long logBlocks = 0;
    long maxRssKib = 0;
    std::string timing;  // where the time went, from the agent
    // -1 means that the report held no gap; a real gap is 0 or more.
    double smallestWriteGapMs = -1;
    std::string smallestWriteGapAfter;
};

// The agent's view of an update: the chunk period from the virtual
// controller's trace and the time spent painting, by widget class.
std::string UpdateTiming(const Values& values) {
    // A missing value shows as "?" in the text, so an incomplete report still gives a readable
    // note.
    const auto get = [&values](const std::string& key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string("?") : found->second;
    };
    const auto ms = [&get](const std::string& key) {
        const std::string text = get(key);
        return text == "?" ? text : FormatNumber(std::atof(text.c_str()), 3);
    };
    return "a chunk every " + ms("chunk_period_ms") + " ms (answer " + ms("chunk_exchange_ms") +
           " ms, then " + ms("chunk_host_ms") + " ms in the program, the 20 ms pause included); " +
           get("paints") + " paints: " + get("paint_time");
}

// Starts the program with a firmware file to install and the request to quit once updated, waits
// for its end and only then reads the report. Failure is not thrown but recorded: the caller must
// check `succeeded` before it relies on the times.
ProgramUpdate RunProgramUpdate(ProgramRunner& runner, bool exchangeLog, bool application = false) {
    ProgramUpdate update;
    std::vector<std::string> settings = {"TOUCHFLASH_BENCH_UPDATE=" + runner.Firmware(),
                                         "TOUCHFLASH_BENCH_QUIT=updated"};
    if (exchangeLog) {
        settings.push_back("TOUCHFLASH_BENCH_LOG=1");
    }
    Child child = runner.Start(settings, application);
    const ChildEnd ended = WaitForChild(child.pid, 60);
    const Values values = ReadValues(child.reportPath);
    update.maxRssKib = ended.maxRssKib;
    const auto result = values.find("update_result");
    update.result = result == values.end() ? "the update never ended" : result->second;
    // Nanoseconds to milliseconds to seconds: a difference of 7,300,000,000 ns becomes 7300 ms and
    // then 7.3 s.
    update.seconds =
        NsToMs(ValueNs(values, "update_end_ns") - ValueNs(values, "update_start_ns")) / 1000.0;
    update.timing = UpdateTiming(values);
    const auto write = values.find("write_ms");
    // write_ms is in milliseconds, so 5200 gives 5.2 s. Without it the whole update time stands
    // in, which can only make the write look slower.
    update.writeSeconds =
        write == values.end() ? update.seconds : std::atof(write->second.c_str()) / 1000.0;
    if (values.count("log_blocks") != 0) {
        update.logBlocks = std::stol(values.at("log_blocks"));
    }
    if (values.count("smallest_write_gap_ms") != 0) {
        update.smallestWriteGapMs = std::atof(values.at("smallest_write_gap_ms").c_str());
        update.smallestWriteGapAfter = values.count("smallest_write_gap_after") != 0
                                           ? values.at("smallest_write_gap_after")
                                           : std::string("?");
    }
    // The notice names the file's version, 2.00, in either language.
    update.succeeded =
        update.result.rfind("notice: ", 0) == 0 && update.result.find("2.00") != std::string::npos;
    return update;
}

// The controller's pause before each firmware write, seen on the wire over an
// update that goes through the refusal and the reconnection wait.
void MeasureWriteGap(BenchReport& report, ProgramRunner& runner) {
    const ProgramUpdate update = RunProgramUpdate(runner, false, true);
    Figure gap;
    gap.key = "program_write_gap_ms";
    gap.label = "Program: smallest gap, answer to firmware write (from the application)";
    gap.unit = "ms";
    gap.decimals = 3;
    gap.target = ">= " + FormatNumber(kWriteGapLimitMs, 1) + " ms";
    // Both conditions are needed: a gap from an update that broke off does not cover all the
    // writes, and -1 is no measurement.
    if (update.succeeded && update.smallestWriteGapMs >= 0) {
        gap.value = update.smallestWriteGapMs;
        gap.verdict = gap.value >= kWriteGapLimitMs ? Verdict::kMet : Verdict::kMissed;
        gap.note =
            "from the virtual controller's trace (microseconds), over the first block, "
            "the reconnection wait and the image; the smallest came after an answer with "
            "byte 1 = " +
            update.smallestWriteGapAfter + "; update " + FormatNumber(update.seconds, 3) + " s";
    } else {
        gap.verdict = Verdict::kMissed;
        gap.note = "the update did not go through: " + update.result;
    }
    report.Add(gap);
}

// Both updates use the same file and the same controller settings and differ only in the exchange
// log, so their ratio shows the cost of the log. The time figures come from the run without it.
void MeasureUpdates(BenchReport& report, ProgramRunner& runner) {
    const ProgramUpdate plain = RunProgramUpdate(runner, false);
    const ProgramUpdate logged = RunProgramUpdate(runner, true);

    Figure time;
    time.key = "program_update_8192_s";
    time.label = "Program: update 8192 B, write";
    time.unit = "s";
    time.decimals = 3;
    const double limit = kUpdateSlack * kFloorSeconds;
    time.target = "<= " + FormatNumber(limit, 3) + " s";
    time.value = plain.writeSeconds;
    time.verdict = plain.succeeded ? AtMost(plain.writeSeconds, limit) : Verdict::kMissed;
    time.note = plain.succeeded ? "the update's first request to the last chunk's answer; " +
                                      FormatNumber(plain.writeSeconds / kFloorSeconds, 4) +
                                      " x the floor; click to the end of the handler " +
                                      FormatNumber(plain.seconds, 3) + " s; " + plain.timing
                                : "the update did not go through: " + plain.result;
    report.Add(time);

    // Extra line for information, without target or verdict, and not part of the pending list. It
    // is the rest of the update after the write: 7.3 s in all with 5.2 s of writing leaves 2.1 s.
    if (plain.succeeded) {
        Figure check;
        check.key = "program_update_8192_check_s";
        check.label = "  check of the new firmware";
        check.unit = "s";
        check.decimals = 3;
        check.value = plain.seconds - plain.writeSeconds;
        check.note =
            "last chunk to the end of the handler: the monitor's hold-off (10 ticks x "
            "200 ms) and its next tick; the virtual controller has started the new "
            "application by then; bound 10 s";
        report.Add(check);
    }

    Figure memory;
    memory.key = "program_peak_rss_mib";
    memory.label = "Program: peak memory over an update";
    memory.unit = "MiB";
    memory.decimals = 1;
    memory.target = "< " + FormatNumber(kMemoryLimitMib, 0) + " MiB";
    // The larger of the two runs counts. ru_maxrss is in KiB on Linux, hence the division by 1024.
    memory.value = std::max(plain.maxRssKib, logged.maxRssKib) / 1024.0;
    memory.verdict = memory.value < kMemoryLimitMib ? Verdict::kMet : Verdict::kMissed;
    memory.note = "ru_maxrss of the whole run (start-up, update, close); " +
                  FormatNumber(plain.maxRssKib / 1024.0, 1) + " MiB with the log off, " +
                  FormatNumber(logged.maxRssKib / 1024.0, 1) + " MiB with it on";
    report.Add(memory);

    Figure ratio;
    ratio.key = "program_exchange_log_ratio";
    ratio.label = "Program: exchange log on / off";
    ratio.unit = "x";
    ratio.decimals = 4;
    ratio.target = "<= " + FormatNumber(kLogSlowdownLimit, 2) + " x";
    // Both runs must have succeeded, which also keeps the time of a failed run out of the
    // division. 5.304 s with the log against 5.2 s without it gives 1.02.
    if (plain.succeeded && logged.succeeded) {
        ratio.value = logged.writeSeconds / plain.writeSeconds;
        ratio.verdict = AtMost(ratio.value, kLogSlowdownLimit);
        ratio.note = "writing: " + FormatNumber(logged.writeSeconds, 3) + " s against " +
                     FormatNumber(plain.writeSeconds, 3) + " s; the log pane held " +
                     std::to_string(logged.logBlocks) + " lines after the update (" +
                     std::to_string(plain.logBlocks) + " without the exchange log); with the log " +
                     logged.timing;
    } else {
        ratio.verdict = Verdict::kMissed;
        ratio.note = "an update did not go through: " + logged.result;
    }
    report.Add(ratio);
}

}  // namespace

// Entry point of these measurements. Without the program, the agent or the folder of the
// simulation library nothing is started, and the figures are entered as pending, so the report
// still lists them.
void RunProgramBenches(BenchReport& report, const ProgramBenchPaths& paths, double idleSeconds) {
    if (paths.program.empty() || !std::filesystem::exists(paths.program) || paths.agent.empty() ||
        !std::filesystem::exists(paths.agent) || paths.simFolder.empty()) {
        AddPendingProgramFigures(report, "the program or the benchmark's agent is not built");
        return;
    }
    // One runner serves all the measurements; its folder must outlive every child started from it.
    ProgramRunner runner(paths);
    std::fprintf(stderr, "The program: start-up...\n");
    if (!MeasureStartup(report, runner)) {
        return;
    }
    std::fprintf(stderr, "The program at rest, %.0f s with the controller...\n", idleSeconds);
    MeasureIdle(report, runner, true, idleSeconds);
    std::fprintf(stderr, "The program at rest, %.0f s without a bridge...\n", idleSeconds);
    MeasureIdle(report, runner, false, idleSeconds);
    std::fprintf(stderr, "The program: updates with the exchange log off and on...\n");
    MeasureUpdates(report, runner);
    std::fprintf(stderr, "The program: update of a controller that runs its application...\n");
    MeasureWriteGap(report, runner);
}
