/*
 * Measures the update history at a realistic size. RunHistoryBenches first fills a SQLite file in
 * a scratch folder with kRecords records, then times single appends to that file, and last times
 * the command line reading one serial back from it. The steps share the one file, so the order
 * matters: the writes are timed against the full history, and the reads run on the history with
 * those extra records in it. Times are taken in seconds and reported in milliseconds, each judged
 * against its limit.
 */
#include "bench/history_bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/measure.h"
#include "history/history_store.h"
#include "tests/device/test_files.h"

extern char** environ;

namespace {

// Keep this a multiple of kBatch: FillHistory appends a batch only when it is full, so a remainder
// would not be stored. With 100000 and 10000 it makes ten appends.
constexpr uint32_t kRecords = 100000;
// A station's controllers, each updated about ten times.
constexpr uint32_t kControllers = 10000;
constexpr uint32_t kBatch = 10000;
constexpr int kWriteRuns = 50;
constexpr int kReadRuns = 5;
constexpr double kWriteLimitMs = 5;
constexpr double kReadLimitMs = 100;

// Only the serial depends on `index`, and it repeats every kControllers records: indexes 4242,
// 14242 and so on up to 94242 all give serial 104242. Snapshots before and after carry the same
// serial, as one update concerns one controller.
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

// Appends in batches, which keeps the untimed filling short and at most kBatch records in memory.
// The first failure ends it with false, leaving a partly filled file that the caller must not
// measure.
bool FillHistory(const std::string& path) {
    HistoryStore store;
    if (!store.Open(path).Ok()) {
        return false;
    }
    std::vector<UpdateRecord> batch;
    for (uint32_t i = 0; i < kRecords; ++i) {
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

// Takes a copy because sorting reorders it, and needs at least one value. For an even count it
// gives the upper of the two middle values: with 50 runs, index 25, the 26th smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run of the command line with its output thrown away; seconds, or -1.
double RunQuiet(const std::vector<std::string>& args) {
    // posix_spawn wants writable char pointers, so the arguments are copied. `words` must not
    // change once argv points into its strings, and must live until the spawn is done.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // The null pointer marks the end of the argument list for posix_spawn.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = WallSeconds();
    pid_t pid = -1;
    // The result is an error number, not -1 with errno. argv[0] is used as a path as it stands,
    // with no search through PATH.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = WallSeconds() - start;
    // A run that ends by a signal or with a non-zero status gives no time, since a failed command
    // may stop early and look fast.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

void RunHistoryBenches(BenchReport& report, const std::string& cli) {
    std::fprintf(stderr, "Update history with %u records...\n", kRecords);
    const ScratchFolder folder;
    const std::string path = (folder.Path() / "history.sqlite").string();
    // Without the full history neither figure would mean anything, so the write figure is marked
    // pending and the reads are not tried.
    if (!FillHistory(path)) {
        report.AddPending("history_write_ms", "History: one record written", "< 5 ms",
                          "the history could not be filled");
        return;
    }

    // As an update writes its record: open, insert and commit, close.
    std::vector<double> writes;
    for (int i = 0; i < kWriteRuns; ++i) {
        const double start = WallSeconds();
        // Indexes go on from kRecords, so these records get serials 100000 to 100049. None is
        // 104242, the serial read below, so its count stays at ten.
        if (!AppendToHistory(path, BenchRecord(kRecords + static_cast<uint32_t>(i))).Ok()) {
            return;
        }
        writes.push_back(1000 * (WallSeconds() - start));
    }
    Figure write;
    write.key = "history_write_ms";
    write.label = "History: one record written";
    // The median keeps a few slow commits from deciding the verdict; the slowest run is still
    // shown in the note.
    write.value = Median(writes);
    write.unit = "ms";
    write.decimals = 2;
    write.target = "< 5 ms";
    write.verdict = write.value < kWriteLimitMs ? Verdict::kMet : Verdict::kMissed;
    write.note = "median of " + std::to_string(kWriteRuns) + " into " + std::to_string(kRecords) +
                 " records: open, insert, commit (write-ahead log, synced at its checkpoints), close; slowest " +
                 FormatNumber(*std::max_element(writes.begin(), writes.end()), 2) + " ms";
    report.Add(write);

    if (cli.empty()) {
        return;
    }
    std::vector<double> reads;
    for (int i = 0; i < kReadRuns; ++i) {
        // Serial 104242 belongs to index 4242 of the filling, so the query has kRecords /
        // kControllers = 10 records to find.
        const double seconds = RunQuiet(
            {cli, "history", "--serial", std::to_string(100000 + 4242), "--history", path});
        // One failed run discards the times already collected and leaves the figure pending.
        if (seconds < 0) {
            report.AddPending("history_serial_ms", "History: history --serial N", "< 100 ms",
                              "touchflash-cli history failed");
            return;
        }
        reads.push_back(1000 * seconds);
    }
    Figure read;
    read.key = "history_serial_ms";
    read.label = "History: history --serial N";
    // The best run is the one least disturbed by other load on the machine, and the first run may
    // also have had to load files from disk.
    read.value = *std::min_element(reads.begin(), reads.end());
    read.unit = "ms";
    read.decimals = 1;
    read.target = "< 100 ms";
    read.verdict = read.value < kReadLimitMs ? Verdict::kMet : Verdict::kMissed;
    read.note = "touchflash-cli start to exit, best of " + std::to_string(kReadRuns) + ", " +
                std::to_string(kRecords / kControllers) + " records of the serial among " +
                std::to_string(kRecords);
    report.Add(read);
}
