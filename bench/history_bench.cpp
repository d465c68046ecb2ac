/*
 * Times the update history at full size: it fills a scratch history file with generated records,
 * appends more one at a time on the clock, then starts touchflash-cli on the same file for a
 * lookup by serial, an export, the statistics and a listing whose peak memory is read. The order
 * matters, because the command-line runs read the file that the earlier steps built. Figures go
 * into the report as they are reached, and a failed step ends the run with the later figures left
 * out. One scratch folder holds the files and lasts until the function returns.
 */
#include "bench/history_bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/measure.h"
#include "history/history_store.h"
#include "tests/device/test_files.h"

// Passed to posix_spawn, so the started program gets this process's environment as it is.
extern char** environ;

namespace {

// Also sets the first index of the timed writes and appears in the notes, so the figures' texts
// follow a change here. FillHistory needs it to be a multiple of kBatch.
constexpr uint32_t kRecords = 100000;
// A station's controllers, each updated about ten times.
constexpr uint32_t kControllers = 10000;
// Records handed to one AppendAll call. FillHistory writes full batches only, so its record counts
// must be multiples of this: 100000 makes 10 batches, 400000 makes 40.
constexpr uint32_t kBatch = 10000;
constexpr int kWriteRuns = 50;
constexpr int kReadRuns = 5;
// The limits are compared as numbers, while the report shows them as separate target texts such as
// "< 5 ms"; change both together.
constexpr double kWriteLimitMs = 5;
constexpr double kReadLimitMs = 100;
constexpr double kExportLimitMs = 2000;
constexpr double kStatsLimitMs = 200;
// The listing's history: four times as many records, its memory flat.
constexpr uint32_t kListedRecords = 400000;
constexpr double kListMemoryLimitMiB = 30;

// Only the serial depends on `index`. It runs from 100000 to 109999 and then repeats, so indexes
// 4242, 14242 and so on up to 94242 share serial 104242, which gives each controller ten of the
// first 100000 records.
UpdateRecord BenchRecord(uint32_t index) {
    UpdateRecord r;
    r.started = "2026-12-16T10:00:00.000Z";
    r.ended = "2026-12-16T10:00:05.500Z";
    r.durationMs = 5500;
    r.host = "station-1";
    r.user = "line";
    r.programVersion = "1.02";
    r.bridge = {"/dev/hidraw3", "TF-0001"};
    r.before = {"QOR-ZUMEK-APPL", 100000 + index % kControllers, 120, 100, true};
    r.after = ControllerSnapshot{"QOR-ZUMEK-APPL", 100000 + index % kControllers, 124, 100, true};
    r.fileName = "fw-1.24.LDR";
    r.filePath = "/srv/firmware/fw-1.24.LDR";
    r.fileSize = 8192;
    r.fileSha256 = std::string(64, 'c');
    r.fileVersion = 124;
    r.productCode = 1;
    r.typeCode = 2;
    r.bytesWritten = 8214;
    r.resultText = "No errors";
    r.shownText = "The device is updated to version 1.24";
    return r;
}

// Stops at the first failure and returns false, leaving the batches already appended in the file.
// The store is local, so it is gone before the caller opens the same path again.
bool FillHistory(const std::string& path, uint32_t records = kRecords) {
    HistoryStore store;
    if (!store.Open(path).Ok()) {
        return false;
    }
    std::vector<UpdateRecord> batch;
    for (uint32_t i = 0; i < records; ++i) {
        batch.push_back(BenchRecord(i));
        if (batch.size() == kBatch) {
            if (!store.AppendAll(batch).Ok()) {
                return false;
            }
            batch.clear();
        }
    }
    return true;
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the two middle values: for 50 runs, index 25, the 26th smallest. `values` must not be
// empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The peak resident memory of the running process `pid` (0 when unknown).
long PeakResidentKiB(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    // The process may have ended and been reaped; 0 then leaves the caller's maximum as it was.
    if (status == nullptr) {
        return 0;
    }
    long peak = 0;
    char line[256];
    // A process that has exited but is not yet reaped has no VmHWM line, so the loop reaches the
    // end of the file and `peak` stays 0.
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) {
            break;
        }
    }
    std::fclose(status);
    return peak;
}

// One run of the command line with its output thrown away; seconds, or -1;
// `peakKiB` gets its peak resident memory.
double RunQuiet(const std::vector<std::string>& args, long* peakKiB = nullptr) {
    // posix_spawn wants writable char pointers, so the arguments are copied. The pointers in
    // `argv` point into `words`, which must not change until the spawn is done.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = WallSeconds();
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument must be the path of the executable.
    // It returns an error number, not -1, hence the test against 0.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    if (peakKiB != nullptr) {
        // The program's own peak (VmHWM of its memory since its exec), read
        // while it runs: the peak the kernel reports at its end would count
        // the memory of this process, which started it.
        *peakKiB = 0;
        // With WNOHANG the call gives 0 while the child runs; the call that reaps it fills
        // `status` and ends the loop.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            *peakKiB = std::max(*peakKiB, PeakResidentKiB(pid));
            // VmHWM is a high-water mark, so a peak between two samples still shows in the next
            // one. The sleep can add about 2 ms to the measured time, which is why the timed
            // figures take the blocking wait instead.
            usleep(2000);
        }
    } else {
        waitpid(pid, &status, 0);
    }
    const double seconds = WallSeconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// A command-line figure: the best of kReadRuns runs from start to exit.
struct CommandTime {
    const char* key;
    const char* label;
    const char* target;
    double limitMs;
    int decimals;
    const char* failure;  // the pending figure's note when a run fails
    std::string what;     // the note's end: what the runs read or write
};

// Runs `args` kReadRuns times (`afterEach` after each run) and adds the best
// time as `figure`; false, the figure pending, when a run failed.
bool AddBestCommandTime(BenchReport& report, const std::vector<std::string>& args,
                        const CommandTime& figure, const std::function<void()>& afterEach = {}) {
    // The best run is kept rather than the mean, since other load on the machine can only make a
    // run slower.
    std::vector<double> runs;
    for (int i = 0; i < kReadRuns; ++i) {
        const double seconds = RunQuiet(args);
        // Called before the result is checked, so a failed run is cleaned up after as well.
        if (afterEach) {
            afterEach();
        }
        if (seconds < 0) {
            report.AddPending(figure.key, figure.label, figure.target, figure.failure);
            return false;
        }
        runs.push_back(1000 * seconds);
    }
    Figure best;
    best.key = figure.key;
    best.label = figure.label;
    best.value = *std::min_element(runs.begin(), runs.end());
    best.unit = "ms";
    best.decimals = figure.decimals;
    best.target = figure.target;
    best.verdict = best.value < figure.limitMs ? Verdict::kMet : Verdict::kMissed;
    best.note =
        "touchflash-cli start to exit, best of " + std::to_string(kReadRuns) + ", " + figure.what;
    report.Add(best);
    return true;
}

}  // namespace

void RunHistoryBenches(BenchReport& report, const std::string& cli) {
    std::fprintf(stderr, "Update history with %u records...\n", kRecords);
    const ScratchFolder folder;
    const std::string path = (folder.Path() / "history.sqlite").string();
    if (!FillHistory(path)) {
        report.AddPending("history_write_ms", "History: one record written", "< 5 ms",
                          "the history could not be filled");
        return;
    }

    // As an update writes its record: open, insert and commit, close.
    std::vector<double> writes;
    for (int i = 0; i < kWriteRuns; ++i) {
        const double start = WallSeconds();
        // Indexes from 100000 on wrap to serials 100000 to 100049. The serial looked up below,
        // 104242, gets no extra record and keeps the ten its note states.
        if (!AppendToHistory(path, BenchRecord(kRecords + static_cast<uint32_t>(i))).Ok()) {
            return;
        }
        writes.push_back(1000 * (WallSeconds() - start));
    }
    Figure write;
    write.key = "history_write_ms";
    write.label = "History: one record written";
    write.value = Median(writes);
    write.unit = "ms";
    write.decimals = 2;
    write.target = "< 5 ms";
    write.verdict = write.value < kWriteLimitMs ? Verdict::kMet : Verdict::kMissed;
    write.note = "median of " + std::to_string(kWriteRuns) + " into " + std::to_string(kRecords) +
                 " records: open, insert, commit (write-ahead log, synced at its checkpoints), "
                 "close; slowest " +
                 FormatNumber(*std::max_element(writes.begin(), writes.end()), 2) + " ms";
    report.Add(write);

    if (cli.empty()) {
        return;
    }
    // Must lie within the serials BenchRecord makes, 100000 to 109999, or the lookup would find
    // nothing.
    const std::string serial = std::to_string(100000 + 4242);
    if (!AddBestCommandTime(report, {cli, "history", "--serial", serial, "--history", path},
                            {"history_serial_ms", "History: history --serial N", "< 100 ms",
                             kReadLimitMs, 1, "touchflash-cli history failed",
                             std::to_string(kRecords / kControllers) +
                                 " records of the serial among " + std::to_string(kRecords)})) {
        return;
    }
    // A copy of the whole history, as a line exports it at a shift's end.
    const std::string copy = (folder.Path() / "export.sqlite").string();
    // The callback removes the copy after each run, so each of the five runs writes a new file
    // instead of meeting the previous one.
    if (!AddBestCommandTime(report, {cli, "history", "--history", path, "--export", copy},
                            {"history_export_ms", "History: history --export", "< 2 s",
                             kExportLimitMs, 0, "touchflash-cli history --export failed",
                             std::to_string(kRecords) + " records into a new file"},
                            [&copy] { std::filesystem::remove(copy); })) {
        return;
    }
    if (!AddBestCommandTime(report, {cli, "history", "--history", path, "--stats"},
                            {"history_stats_ms", "History: history --stats", "< 200 ms",
                             kStatsLimitMs, 1, "touchflash-cli history --stats failed",
                             "over " + std::to_string(kRecords) + " records"})) {
        return;
    }

    std::fprintf(stderr, "Update history with %u records...\n", kListedRecords);
    const std::string big = (folder.Path() / "big.sqlite").string();
    long peakKiB = 0;
    long smallPeakKiB = 0;
    // The order is needed: the smaller listing gives the comparison in the note, and the big
    // history is filled only if that run succeeded and before it is listed itself.
    if (RunQuiet({cli, "history", "--history", path}, &smallPeakKiB) < 0 ||
        !FillHistory(big, kListedRecords) ||
        RunQuiet({cli, "history", "--history", big}, &peakKiB) < 0) {
        report.AddPending("history_list_mib", "History: history listing, peak memory", "< 30 MiB",
                          "touchflash-cli history failed");
        return;
    }
    Figure listed;
    listed.key = "history_list_mib";
    listed.label = "History: history listing, peak memory";
    listed.value = static_cast<double>(peakKiB) / 1024.0;
    listed.unit = "MiB";
    listed.decimals = 1;
    listed.target = "< 30 MiB";
    listed.verdict = listed.value < kListMemoryLimitMiB ? Verdict::kMet : Verdict::kMissed;
    listed.note = "peak resident memory of touchflash-cli history listing " +
                  std::to_string(kListedRecords) + " records as text (" +
                  FormatNumber(static_cast<double>(smallPeakKiB) / 1024.0, 1) + " MiB for " +
                  std::to_string(kRecords) + ")";
    report.Add(listed);
}
