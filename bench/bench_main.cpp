// touchflash_bench: speed and cost figures of the program against the
// virtual controller. Run by ./scripts/bench, which builds in Release and
// puts the virtual controller first on LD_LIBRARY_PATH.
//
//   touchflash_bench [--json FILE] [--machine TEXT] [--idle-seconds N]
//                    [--program PATH --agent PATH] [--cli PATH] [--sim FOLDER]
//                    [--only history|station|signature|line] [--server URI]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_report.h"
#include "bench/cli_bench.h"
#include "bench/history_bench.h"
#if TOUCHFLASH_BENCH_LINE
#include "bench/line_bench.h"
#endif
#include "bench/measure.h"
#include "bench/monitor_bench.h"
#include "bench/program_bench.h"
#include "bench/signature_bench.h"
#include "bench/station_bench.h"
#include "bench/update_bench.h"

namespace {

// CPU time as a share of elapsed time, in percent; AddIdle wants the figure strictly below it.
constexpr double kIdleLimitPercent = 0.5;
// Update runs per figure; the fastest counts.
constexpr int kLargeRuns = 2;
constexpr int kSmallRuns = 5;

// What the command line sets; the defaults hold for options not given. An empty `only` runs each
// group, and an empty jsonPath writes no file.
struct Options {
    std::string jsonPath;
    std::string machine = "unknown machine";
    // Length of each idle measurement. RunMonitorBenches takes two of them, and RunProgramBenches
    // gets the same number.
    double idleSeconds = 10;
    // Its simFolder also goes to the command line, station and line figures, not just to the
    // program's.
    ProgramBenchPaths program;
    std::string cli;
    // "history", "station", "signature" or "line": those figures alone,
    // quickly taken.
    std::string only;
    // The line's server for its figures (a private cluster ./scripts/bench starts).
    std::string server;
};

// Reads options as pairs of name and value, in any order; a repeated option keeps its last value.
// On false the reason is already on stderr and main ends with 2.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Tested before the name is looked at, so an unknown word at the very end is reported as
        // lacking a value.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "touchflash_bench: %s needs a value\n", name.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (name == "--json") {
            options.jsonPath = value;
        } else if (name == "--machine") {
            options.machine = value;
        } else if (name == "--idle-seconds") {
            // atof reports no error: text that does not begin with a number counts as 0.
            options.idleSeconds = std::atof(value.c_str());
        } else if (name == "--program") {
            options.program.program = value;
        } else if (name == "--agent") {
            options.program.agent = value;
        } else if (name == "--cli") {
            options.cli = value;
        } else if (name == "--only") {
            // Not checked here: main compares the name with each group, and one that matches none
            // runs none.
            options.only = value;
        } else if (name == "--server") {
            options.server = value;
        } else if (name == "--sim") {
            options.program.simFolder = value;
        } else {
            std::fprintf(stderr, "touchflash_bench: unknown option %s\n", name.c_str());
            return false;
        }
    }
    return true;
}

std::string Seconds3(double seconds) {
    return FormatNumber(seconds, 3) + " s";
}

// A failed run is a figure of its own, so the table never shows a time for
// an update that did not go through.
bool CheckRun(BenchReport& report, const std::string& key, const std::string& label,
              const UpdateRun& run) {
    if (run.succeeded) {
        return true;
    }
    // Takes the key and label of the figure it stands in for, so on false the caller must not add
    // its own row under that key.
    Figure figure;
    figure.key = key;
    figure.label = label;
    figure.value = run.seconds;
    figure.unit = "s";
    figure.verdict = Verdict::kMissed;
    figure.note = "the update did not go through: " + run.failure;
    report.Add(figure);
    return false;
}

// Where the time of the writing went: waits, exchanges, the rest.
std::string UpdateBreakdown(const UpdateRun& run) {
    // Average lateness of one wait: 100 waits that took 5.1 s where 5.0 s were asked give 1 ms.
    // Without waits it is 0 rather than a division by zero.
    const double perPauseMs =
        run.pumps.count > 0
            ? 1000.0 * (run.pumps.actualSeconds - run.pumps.requestedSeconds) / run.pumps.count
            : 0;
    // The rest is the writing time less the waits and the chunk exchanges, so the three parts add
    // up to writeSeconds.
    return std::to_string(run.imageChunks) + " chunks; waits " +
           FormatNumber(run.pumps.actualSeconds, 3) + " s for " +
           FormatNumber(run.pumps.requestedSeconds, 3) + " s asked (" +
           FormatNumber(perPauseMs, 3) + " ms late each), chunk exchanges " +
           FormatNumber(run.chunkExchangeSeconds, 3) + " s, the rest " +
           FormatNumber(run.writeSeconds - run.pumps.actualSeconds - run.chunkExchangeSeconds, 3) +
           " s; " + std::to_string(run.emptyPolls) + " empty polls";
}

// The note of a write figure: the fastest of `runs` updates and its breakdown.
std::string WriteNote(int runs, const UpdateRun& run) {
    // `runs` is only printed, so it must be the count the caller gave to BestOf.
    return "best of " + std::to_string(runs) + ": click to the last chunk's answer; whole update " +
           Seconds3(run.seconds) + "; " + UpdateBreakdown(run);
}

// The check of the new firmware: from the last chunk's answer to the notice.
// The monitor's first poll comes after its hold-off (10 ticks x 200 ms after
// the last command, then the next tick); the controller must have started
// the written application by then.
void AddCheck(BenchReport& report, const std::string& key, const UpdateRun& run) {
    // Sets no target and no verdict: the 10 s bound stands in the note alone. The hold-off figures
    // there are fixed text and have to follow the monitor's timing by hand, while the poll and
    // start times come from the run.
    Figure check;
    check.key = key;
    check.label = "  check of the new firmware";
    check.value = run.checkSeconds;
    check.unit = "s";
    check.decimals = 3;
    check.note = "last chunk to the notice; the monitor's first poll came " +
                 FormatNumber(run.lastChunkToFirstPoll, 3) +
                 " s after the last chunk (hold-off 10 ticks x 200 ms = 2.000 s, then the next "
                 "tick); the controller starts the written application " +
                 FormatNumber(run.startMs / 1000.0, 3) +
                 " s after it, well inside the hold-off; bound 10 s";
    report.Add(check);
}

// Adds three rows for a run that went through: the writing time, its ratio to the floor and the
// check. A failed run leaves the single row CheckRun adds.
void AddLargestUpdate(BenchReport& report, const std::string& key, const std::string& what,
                      const UpdateRun& run, unsigned answerMs) {
    const std::string label = "Update 8192 B, " + what + ", write";
    if (!CheckRun(report, key, label, run)) {
        return;
    }
    // The controller's own answer time: every exchange of the writing (the
    // device read and the chunks) waits for it once.
    const double answerSeconds = (run.imageChunks + 1) * answerMs / 1000.0;
    // The slack stretches the floor only. The controller's answer time is added as it is, so slow
    // answers give the program no extra room.
    const double limit = kUpdateSlack * kFloorSeconds + answerSeconds;
    Figure time;
    time.key = key;
    time.label = label;
    time.value = run.writeSeconds;
    time.unit = "s";
    time.decimals = 3;
    time.target = "<= " + Seconds3(limit);
    time.verdict = AtMost(run.writeSeconds, limit);
    time.note = WriteNote(kLargeRuns, run);
    report.Add(time);

    Figure ratio;
    ratio.key = key + "_ratio";
    ratio.label = "  ratio to the 5.14 s floor";
    ratio.value = run.writeSeconds / kFloorSeconds;
    ratio.unit = "x";
    ratio.decimals = 4;
    // The same limit divided by the floor. The verdict below compares seconds again, so this row
    // and the one above cannot disagree.
    ratio.target = "<= " + FormatNumber(limit / kFloorSeconds, 4) + " x";
    ratio.verdict = AtMost(run.writeSeconds, limit);
    report.Add(ratio);
    AddCheck(report, key + "_check", run);
}

// The fastest of `runs` updates: other work on the machine only ever adds
// time. A run that fails is returned at once.
UpdateRun BestOf(int runs, const UpdateCase& updateCase) {
    // `runs` must be at least 1, or an empty UpdateRun comes back. The winner is picked by writing
    // time and returned whole, so its check time, waits and log lines belong to one and the same
    // update.
    UpdateRun best;
    for (int i = 0; i < runs; ++i) {
        const UpdateRun run = RunUpdate(updateCase);
        if (!run.succeeded) {
            return run;
        }
        // The first run is taken without comparing, as `best` holds no measured time yet.
        if (i == 0 || run.writeSeconds < best.writeSeconds) {
            best = run;
        }
    }
    return best;
}

// Runs the update cases one after another and adds their rows. Progress goes to stderr, which
// leaves stdout to the table main prints at the end.
void RunUpdateBenches(BenchReport& report) {
    std::fprintf(stderr, "Updates of the 8192-byte file...\n");
    // Kept for the whole function: it is also the side without the exchange log in the ratio
    // below, and the source of the memory figure.
    const UpdateRun quick = BestOf(kLargeRuns, {});
    AddLargestUpdate(report, "update_8192_s", "answers at once", quick, 0);

    // Sets both the virtual controller's delay and the allowance in the limit; the two must be the
    // same number. The label's "2 ms" is written out separately.
    constexpr unsigned kSlowAnswerMs = 2;
    UpdateCase slowCase;
    slowCase.answerPolls = 1;
    slowCase.answerMs = kSlowAnswerMs;
    const UpdateRun slow = BestOf(kLargeRuns, slowCase);
    AddLargestUpdate(report, "update_8192_slow_s", "2 ms answers", slow, kSlowAnswerMs);

    std::fprintf(stderr, "Updates of the 42-byte file...\n");
    UpdateCase smallCase;
    smallCase.fileSize = 42;
    const UpdateRun small = BestOf(kSmallRuns, smallCase);
    if (CheckRun(report, "update_42_s", "Update 42 B, answers at once, write", small)) {
        // The least the writing can take: one pause for each chunk. No answer time is added, since
        // this controller answers at once.
        const double floor = small.imageChunks * kChunkPauseSeconds;
        Figure figure;
        figure.key = "update_42_s";
        figure.label = "Update 42 B, answers at once, write";
        figure.value = small.writeSeconds;
        figure.unit = "s";
        figure.decimals = 4;
        figure.target = "<= " + FormatNumber(kUpdateSlack * floor, 4) + " s";
        figure.verdict = AtMost(small.writeSeconds, kUpdateSlack * floor);
        figure.note = WriteNote(kSmallRuns, small);
        report.Add(figure);
        AddCheck(report, "update_42_check_s", small);
    }

    std::fprintf(stderr, "Update of a controller that runs its application...\n");
    // Copied from the small case, so the file stays at 42 bytes and only the controller's starting
    // state differs.
    UpdateCase appCase = smallCase;
    appCase.application = true;
    // A single run, not the best of several; its rows show times without a target.
    const UpdateRun app = RunUpdate(appCase);
    if (CheckRun(report, "update_app_42_s", "Update 42 B from the application", app)) {
        Figure total;
        total.key = "update_app_42_s";
        total.label = "Update 42 B from the application";
        total.value = app.seconds;
        total.unit = "s";
        total.decimals = 3;
        total.note = "first block, refusal, reconnection wait, image, check of the new firmware (" +
                     Seconds3(app.checkSeconds) + ")";
        report.Add(total);

        // The part of the total above that lies between the refusal and the first chunk of the
        // image. Its note breaks it down into the restart, the first poll and the poll that saw
        // the controller.
        Figure wait;
        wait.key = "reconnect_wait_s";
        wait.label = "  refusal to the image's first chunk";
        wait.value = app.refusalToImage;
        wait.unit = "s";
        wait.decimals = 3;
        wait.note = "controller back after " + std::to_string(app.restartMs) +
                    " ms; the monitor's first poll came " +
                    FormatNumber(app.refusalToFirstPoll, 3) +
                    " s after the refusal (hold-off 10 ticks x 200 ms = 2.000 s, then the next "
                    "tick), the poll that saw it answered at " +
                    FormatNumber(app.refusalToAnnouncement, 3) + " s";
        report.Add(wait);

        Figure earliest;
        earliest.key = "reconnect_earliest_s";
        earliest.label = "  earliest the monitor could see it";
        earliest.value = 2.0;
        earliest.unit = "s";
        earliest.decimals = 3;
        earliest.note = "max(hold-off 2.000 s, restart " + FormatNumber(app.restartMs / 1000.0, 3) +
                        " s); the wait ends at the first tick after it, up to 0.2 s later";
        report.Add(earliest);
    }

    std::fprintf(stderr, "Update of the 8192-byte file with the exchange log on...\n");
    UpdateCase logCase;
    logCase.exchangeLog = true;
    const UpdateRun logged = BestOf(kLargeRuns, logCase);
    const UpdateRun unlogged = quick;
    // Both runs must have gone through before their times are divided. When the logged one failed,
    // the other is not looked at, and the ratio is left out in either case.
    if (CheckRun(report, "update_8192_log_s", "Update 8192 B, exchange log on", logged) &&
        CheckRun(report, "update_8192_nolog_s", "Update 8192 B, exchange log off", unlogged)) {
        Figure ratio;
        ratio.key = "exchange_log_ratio";
        ratio.label = "Exchange log on / off (write time)";
        // 1 means the log costs no writing time; 1.02 means 2 % more.
        ratio.value = logged.writeSeconds / unlogged.writeSeconds;
        ratio.unit = "x";
        ratio.decimals = 4;
        ratio.target = "<= " + FormatNumber(kLogSlowdownLimit, 2) + " x";
        ratio.verdict = AtMost(ratio.value, kLogSlowdownLimit);
        ratio.note = "writing: " + Seconds3(logged.writeSeconds) + " against " +
                     Seconds3(unlogged.writeSeconds) + "; " + std::to_string(logged.logLines) +
                     " log lines in one update, against " + std::to_string(unlogged.logLines) +
                     " without the exchange log";
        report.Add(ratio);
    }

    Figure memory;
    memory.key = "inprocess_peak_rss_mib";
    memory.label = "Peak memory, in-process updates";
    // KiB to MiB: 51200 KiB is shown as 50.0.
    memory.value = quick.peakResidentKib / 1024.0;
    memory.unit = "MiB";
    memory.decimals = 1;
    memory.note = "this benchmark's own process (device services, recorder, virtual controller)";
    report.Add(memory);
}

// `bridgePresent` must be the value the run was started with, because it is compared with the
// connection the run reports.
void AddIdle(BenchReport& report, const std::string& key, const std::string& label,
             const IdleRun& run, bool bridgePresent) {
    Figure figure;
    figure.key = key;
    figure.label = label;
    figure.unit = "%";
    figure.decimals = 3;
    figure.target = "< " + FormatNumber(kIdleLimitPercent, 1) + " %";
    // A monitor in the wrong state did other work than the label says, so its CPU share is not
    // shown and the row counts as missed.
    if (run.wallSeconds <= 0 || run.connected != bridgePresent) {
        figure.verdict = Verdict::kMissed;
        figure.note = "the monitor did not reach the expected state";
    } else {
        // 20 ms of CPU in 10 s is 100 x 0.02 / 10 = 0.2 %.
        figure.value = 100.0 * run.cpuSeconds / run.wallSeconds;
        figure.verdict = figure.value < kIdleLimitPercent ? Verdict::kMet : Verdict::kMissed;
        figure.note = FormatNumber(run.cpuSeconds * 1000, 1) + " ms CPU in " +
                      FormatNumber(run.wallSeconds, 2) + " s, " + std::to_string(run.polls) +
                      " ticks";
    }
    report.Add(figure);
}

void AddCost(BenchReport& report, const std::string& key, const std::string& label, double seconds,
             const std::string& note) {
    Figure figure;
    figure.key = key;
    figure.label = label;
    // Seconds to microseconds: 0.000012 s is shown as 12.
    figure.value = seconds * 1e6;
    figure.unit = "us";
    figure.decimals = 2;
    figure.note = note;
    // A negative time is the sign of a failed measurement. The row is still added, marked as
    // missed and with its note replaced, so the failure shows in the table.
    if (seconds < 0) {
        figure.verdict = Verdict::kMissed;
        figure.note = "the measurement failed";
    }
    report.Add(figure);
}

void RunMonitorBenches(BenchReport& report, double idleSeconds) {
    std::fprintf(stderr, "Monitor loop at rest, %.0f s with the controller...\n", idleSeconds);
    // The same flag goes to the run and to AddIdle; if they differed, the row would be missed
    // whatever the CPU use.
    AddIdle(report, "idle_inprocess_connected_pct", "Idle, monitor loop, controller connected",
            RunIdleMonitor(idleSeconds, true), true);
    std::fprintf(stderr, "Monitor loop at rest, %.0f s without a bridge...\n", idleSeconds);
    AddIdle(report, "idle_inprocess_nobridge_pct", "Idle, monitor loop, no bridge",
            RunIdleMonitor(idleSeconds, false), false);

    std::fprintf(stderr, "Poll and search costs...\n");
    constexpr int kRepetitions = 20000;
    // The notes name the repetitions from the same constant the measurement uses, so the two stay
    // in step.
    AddCost(report, "poll_cpu_us", "CPU of one poll, controller connected",
            PollCpuSeconds(true, kRepetitions),
            "read command 1: one request, one answer, status line; average of " +
                std::to_string(kRepetitions));
    AddCost(report, "poll_nobridge_cpu_us", "CPU of one poll, no bridge",
            PollCpuSeconds(false, kRepetitions), "two attempts, each one bridge search");
    // Takes 20000 x 5 = 100000 searches.
    AddCost(report, "search_cpu_us", "CPU of one bridge search, no bridge",
            SearchCpuSeconds(kRepetitions * 5), "enumeration of the bridge's IDs, nothing found");
}

}  // namespace

// Runs the chosen groups into one report, then prints it and, if asked, saves it. The exit code is
// 2 for bad options, 1 when the JSON file cannot be written and 0 otherwise.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return 2;
    }
    BenchReport report;
    if (options.only.empty() || options.only == "signature") {
        RunSignatureBenches(report);
    }
    // These four have no name of their own for --only, so they run only when the option is absent.
    if (options.only.empty()) {
        RunUpdateBenches(report);
        RunMonitorBenches(report, options.idleSeconds);
        RunProgramBenches(report, options.program, options.idleSeconds);
        RunCliBenches(report, CliBenchPaths{options.cli, options.program.simFolder});
    }
    if (options.only.empty() || options.only == "station") {
        // Reuses the folder given with --sim, which ParseOptions stores among the program's paths.
        RunStationBenches(report, CliBenchPaths{options.cli, options.program.simFolder});
    }
    if (options.only.empty() || options.only == "history") {
        RunHistoryBenches(report, options.cli);
    }
#if TOUCHFLASH_BENCH_LINE
    if (options.only.empty() || options.only == "line") {
        RunLineBenches(report, CliBenchPaths{options.cli, options.program.simFolder},
                       options.server);
    }
#endif

    // Date and load are read once, after the measurements, so the table and the JSON file carry
    // the same values. The load therefore includes the benchmark's own work.
    const std::string date = CurrentDateText();
    const std::string load = LoadAverageText();
    std::printf("touchflash benchmarks, %s, %s; load average at the end %s\n\n", date.c_str(),
                options.machine.c_str(), load.c_str());
    // Printed before the file is written, so the figures are on the screen even when writing
    // fails.
    report.PrintTable(stdout);
    if (!options.jsonPath.empty() &&
        !report.WriteJson(options.jsonPath, date, options.machine + "; load average " + load)) {
        std::fprintf(stderr, "touchflash_bench: cannot write %s\n", options.jsonPath.c_str());
        return 1;
    }
    // A missed target is reported in words and leaves the exit code at 0, so a script has to read
    // the verdicts.
    if (!report.AllTargetsMet()) {
        std::printf("\nSome targets were missed (see the notes).\n");
    }
    return 0;
}
