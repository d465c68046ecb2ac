/*
 * Measures the line's server from three sides: records sent from a local history into a new
 * database, the unit cycle of station runs with an unreachable server against runs with none, and
 * touchflash-cli queries on a database of a million records. RunLineBenches takes them in turn,
 * and each part makes its own database or scratch folder and reports its own failure as pending,
 * so one that fails does not stop the next. The sending runs inside this process, while the
 * station runs and queries are child processes. The station runs use only the text of the server's
 * address, with the port changed.
 */
#include "bench/line_bench.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <regex>
#include <sstream>
#include <vector>

#include "bench/measure.h"
#include "bench/update_bench.h"
#include "history/history_store.h"
#include "line/line_server.h"
#include "line/outbox_sync.h"
#include "tests/device/test_files.h"

// Used by RunQuiet, whose child gets this process's environment; the station runs get one built by
// CliEnvironment instead.
extern char** environ;

namespace {

constexpr uint32_t kSentRecords = 20000;
// The fill statement holds this count and the number of units as literals of its own, so a change
// here must be made there too, or the notes state a wrong size.
constexpr uint32_t kCentralRecords = 1000000;
// Ten records of each unit.
constexpr uint32_t kCentralUnits = 100000;
// The loop that writes the configuration puts the number straight after "TF-000", so the serials
// keep four digits only up to 9 bridges.
constexpr int kBridges = 4;
constexpr int kStationRuns = 3;
constexpr int kReadRuns = 5;
constexpr double kCycleLimit = 1.01;
constexpr double kSerialLimitMs = 100;
constexpr double kStatsLimitMs = 1000;
// For one whole station run, not for a unit: WaitForChild ends the program after this time, and
// the run then counts as failed.
constexpr double kRunLimitSeconds = 120;

// Returns an empty text on success and the server's message otherwise, so callers chain steps with
// empty(). The message is copied into a string, so it stays valid after the connection is closed.
std::string Run(PGconn* conn, const std::string& sql) {
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    std::string error;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        error = PQerrorMessage(conn);
    }
    PQclear(result);
    return error;
}

// A new database on the cluster, its address; empty on a failure.
std::string NewDatabase(const std::string& server, const std::string& name) {
    // `server` must name an existing database whose user may create others. `name` goes into the
    // SQL without quotes, which PostgreSQL folds to lower case, so it must be a plain lower-case
    // name to match the address returned.
    PGconn* conn = PQconnectdb(server.c_str());
    // DROP DATABASE IF EXISTS raises a notice when there is nothing to drop, which libpq would
    // print on stderr by default.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    std::string address;
    // The two statements are sent apart because PostgreSQL refuses to create or drop a database
    // inside a transaction, and several statements in one PQexec form one. FORCE ends sessions
    // still open on the old database, which would otherwise block the drop.
    if (PQstatus(conn) == CONNECTION_OK &&
        Run(conn, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").empty() &&
        Run(conn, "CREATE DATABASE " + name).empty()) {
        // Replaces what follows the last slash: an address ending in ":5433/postgres" then ends in
        // ":5433/bench_send". It must therefore end with the database's name, with no slash after
        // it.
        address = server.substr(0, server.rfind('/') + 1) + name;
    }
    // Also needed after a failed connection, since libpq still returns an object to free.
    PQfinish(conn);
    return address;
}

// Unlike the other fields, the uuid, bay and serial differ between records: index 17 gives "bay
// 1", port "1-2.1" and serial 100017. The serials do not repeat, so each record stands for a unit
// of its own.
UpdateRecord SentRecord(uint32_t index) {
    UpdateRecord r;
    r.uuid = NewRecordUuid();
    r.started = "2026-12-16T10:00:00.000Z";
    r.ended = "2026-12-16T10:00:05.500Z";
    r.durationMs = 5500;
    r.host = "station-1";
    r.station = "line-1/station-1";
    r.bayLabel = "bay " + std::to_string(index % 16);
    r.bayPort = "1-2." + std::to_string(index % 16);
    r.user = "line";
    r.programVersion = "1.2";
    r.bridge = {"/dev/hidraw3", "TF-0001"};
    r.before = {"QOR-ZUMEK-APPL", 100000 + index, 120, 100, true};
    r.after = ControllerSnapshot{"QOR-ZUMEK-APPL", 100000 + index, 124, 100, true};
    r.fileName = "fw-1.24.LDR";
    r.filePath = "/srv/firmware/fw-1.24.LDR";
    r.fileSize = 8192;
    r.fileSha256 = std::string(64, 'c');
    r.fileVersion = 124;
    r.bytesWritten = 8214;
    r.resultText = "No errors";
    r.shownText = "The device is updated to version 1.24";
    return r;
}

void AddSendFigure(BenchReport& report, const std::string& server) {
    const std::string address = NewDatabase(server, "bench_send");
    const ScratchFolder folder;
    const std::string path = (folder.Path() / "history.sqlite").string();
    std::vector<UpdateRecord> records;
    // Made and stored in the local history before the clock starts, so neither step counts towards
    // the sending rate.
    for (uint32_t i = 0; i < kSentRecords; ++i) {
        records.push_back(SentRecord(i));
    }
    HistoryStore store;
    if (address.empty() || !store.Open(path).Ok() || !store.AppendAll(records).Ok()) {
        report.AddPending("line_send_per_s", "Line: records sent per second", "",
                          "the database or the history could not be made");
        return;
    }
    const double start = WallSeconds();
    LineServer line;
    SyncTally tally;
    // The database is new, so this call also makes its tables; the rate includes that and the
    // connecting.
    LineResult sent = line.Connect(address);
    if (sent.Ok()) {
        sent = SyncOutbox(store, line, tally);
    }
    const double seconds = WallSeconds() - start;
    // Success alone is not enough: the rate divides the full record count by the time, so each
    // record must really have been sent.
    if (!sent.Ok() || tally.sent != kSentRecords) {
        report.AddPending("line_send_per_s", "Line: records sent per second", "",
                          "the sync failed: " + sent.error);
        return;
    }
    Figure figure;
    figure.key = "line_send_per_s";
    figure.label = "Line: records sent per second";
    // Without a target there is no verdict to set. If the sync took 4 s, the figure would be 20000
    // / 4 = 5000 records per second.
    figure.value = kSentRecords / seconds;
    figure.unit = "/s";
    figure.decimals = 0;
    figure.note = std::to_string(kSentRecords) +
                  " records from the local history to a server on this machine (connect, "
                  "batches of 1000 in a transaction each, marked sent), " +
                  FormatNumber(seconds, 2) + " s";
    report.Add(figure);
}

// A station run of `kBridges` controllers with the extra environment
// `env`; the units' mean cycle in ms (their duration_ms), or -1.
double MeanUnitCycleMs(const CliBenchPaths& paths, const ScratchFolder& folder,
                       const std::string& firmware, const std::vector<std::string>& extra) {
    const std::string config = (folder.Path() / "controller.conf").string();
    {
        // The inner block closes the file, and so flushes it, before the program that reads it is
        // started.
        std::ofstream out(config);
        out << "bridges = " << kBridges << "\n";
        for (int i = 0; i < kBridges; ++i) {
            // The first bridge's settings have no prefix; the others are numbered from 1, so i = 2
            // writes "bridge2.start_mode" and the serial TF-0003.
            const std::string prefix = i == 0 ? "" : "bridge" + std::to_string(i) + ".";
            out << prefix << "start_mode = boot\n"
                << prefix << "restart_ms = 300\n"
                << prefix << "bridge_serial = TF-000" << i + 1 << "\n";
        }
    }
    std::vector<std::string> env =
        CliEnvironment(paths, config, (folder.Path() / "history.sqlite").string());
    // CliEnvironment has left out this process's own TOUCHFLASH_ variables, so the ones added here
    // do not compete with inherited ones.
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> argv{
        paths.cli, "station", firmware, "--count", std::to_string(kBridges), "--json"};
    // Taken only now that `env` is complete: SpawnList points into its strings, and a later insert
    // could move them.
    std::vector<char*> envp = SpawnList(env);
    std::vector<char*> argp = SpawnList(argv);
    const std::string outPath = (folder.Path() / "out.json").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A file instead of a pipe, so the program cannot block on a full pipe while this process only
    // waits for it. The name is the same for each run in the folder, and O_TRUNC drops the
    // previous run's lines.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, paths.cli.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The wait is skipped when the spawn failed, as there is no child then. An end by a signal,
    // the time limit's included, gives exit code -1 and counts as a failure too.
    if (failed != 0 || WaitForChild(pid, kRunLimitSeconds).exitCode != 0) {
        return -1;
    }
    std::ifstream out(outPath);
    std::stringstream text;
    text << out.rdbuf();
    const std::string lines = text.str();
    // Relies on the order of the fields in the JSON line: event, outcome, duration_ms. A passed
    // unit's line with "duration_ms":5400 yields 5400, while a unit with another outcome does not
    // match.
    static const std::regex unit(R"re("event":"unit".*"outcome":"passed".*"duration_ms":(\d+))re");
    std::vector<double> cycles;
    std::istringstream in(lines);
    // Matched one line at a time, so one event's outcome cannot be paired with another's duration.
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, unit)) {
            cycles.push_back(std::stod(match[1].str()));
        }
    }
    // Exactly one passed unit per bridge is required; a mean over fewer would compare unlike runs.
    // It also keeps the division below from having a zero divisor.
    if (cycles.size() != static_cast<std::size_t>(kBridges)) {
        return -1;
    }
    return std::accumulate(cycles.begin(), cycles.end(), 0.0) / static_cast<double>(cycles.size());
}

void AddServerDownFigure(BenchReport& report, const CliBenchPaths& paths,
                         const std::string& server) {
    const ScratchFolder folder;
    const std::string firmware = folder.Write("bench8192.LDR", BenchFile(8192));
    // The cluster's host, on a port nobody listens on: a server stopped.
    const std::size_t at = server.find('@');
    const std::size_t port = server.find(':', at);
    // Keeps user and host and replaces the rest, so the runs try the same machine on port 1.
    const std::string down = server.substr(0, port) + ":1/touchflash";
    std::vector<double> none;
    std::vector<double> away;
    // Taken in turns, so that the machine's drift falls on both alike.
    for (int i = 0; i < kStationRuns; ++i) {
        // Both kinds of run share the folder, the firmware and the missing configuration path, so
        // TOUCHFLASH_SERVER is the only setting that differs.
        none.push_back(MeanUnitCycleMs(paths, folder, firmware,
                                       {"TOUCHFLASH_CONF=/nonexistent", "TOUCHFLASH_SERVER="}));
        away.push_back(
            MeanUnitCycleMs(paths, folder, firmware,
                            {"TOUCHFLASH_CONF=/nonexistent", "TOUCHFLASH_SERVER=" + down}));
    }
    // Checked before the minimum is taken, since a -1 would win as the shortest cycle. The exact
    // comparison works because a failed run returns this very value.
    if (std::count(none.begin(), none.end(), -1.0) + std::count(away.begin(), away.end(), -1.0) >
        0) {
        report.AddPending("line_server_down_cycle_ratio",
                          "Line: unit cycle, server down / none named", "<= 1.01",
                          "a station run failed");
        return;
    }
    const double best = *std::min_element(none.begin(), none.end());
    const double bestAway = *std::min_element(away.begin(), away.end());
    Figure figure;
    figure.key = "line_server_down_cycle_ratio";
    figure.label = "Line: unit cycle, server down / none named";
    // Above 1 means that the unreachable server costs time: 6060 ms against 6000 ms gives 1.01,
    // right at the limit.
    figure.value = bestAway / best;
    figure.unit = "x";
    figure.decimals = 4;
    figure.target = "<= 1.01";
    figure.verdict = AtMost(figure.value, kCycleLimit);
    figure.note = "mean cycle of " + std::to_string(kBridges) + " units x 8192 B, best of " +
                  std::to_string(kStationRuns) +
                  " station runs each: " + FormatNumber(bestAway, 1) +
                  " ms with the server down (refused; records left pending, sent in the "
                  "background) against " +
                  FormatNumber(best, 1) + " ms with none";
    report.Add(figure);
}

// One run of the command line with its output thrown away; seconds, or -1.
double RunQuiet(const std::vector<std::string>& args) {
    std::vector<std::string> words = args;
    // The list points into `words`, a copy that lives until the function returns, so `args` itself
    // stays untouched.
    std::vector<char*> argv = SpawnList(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = WallSeconds();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = WallSeconds() - start;
    // An exit code other than 0 and an end by a signal both give -1, so a command that failed
    // quickly is not taken for a fast one.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Runs the command kReadRuns times and keeps the fastest. The first failed run leaves the figure
// pending and skips the rest. `limitMs` is the number behind the text in `target`, so the two must
// agree.
void AddCommandFigure(BenchReport& report, const std::vector<std::string>& args, const char* key,
                      const char* label, const char* target, double limitMs,
                      const std::string& what) {
    std::vector<double> runs;
    for (int i = 0; i < kReadRuns; ++i) {
        const double seconds = RunQuiet(args);
        if (seconds < 0) {
            report.AddPending(key, label, target, "touchflash-cli failed");
            return;
        }
        runs.push_back(1000 * seconds);
    }
    Figure figure;
    figure.key = key;
    figure.label = label;
    figure.value = *std::min_element(runs.begin(), runs.end());
    figure.unit = "ms";
    figure.decimals = 1;
    figure.target = target;
    figure.verdict = figure.value < limitMs ? Verdict::kMet : Verdict::kMissed;
    figure.note =
        "touchflash-cli start to exit, best of " + std::to_string(kReadRuns) + ", " + what;
    report.Add(figure);
}

// 1,000,000 records made by the server itself: 100,000 units of ten records
// each, one in twenty a link failure, eight stations.
constexpr const char* kFillCentral =
    "INSERT INTO updates (started, ended, duration_ms, host, user_name, program_version,"
    " bridge_path, bridge_serial, before_name, before_serial, before_app_version,"
    " before_boot_version, before_application, after_name, after_serial, after_app_version,"
    " after_boot_version, after_application, file_name, file_path, file_size, file_sha256,"
    " file_version, product_code, type_code, bytes_written, forgiven_writes, result_code,"
    " result_text, shown_text, kind, uuid, exit_code, outcome, signature_verdict,"
    " signature_key_id, station, bay_label, bay_port, attempt, started_ms)"
    " SELECT to_char(timestamp '2026-01-01' + i * interval '1 second',"
    " 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), to_char(timestamp '2026-01-01' + i * interval"
    " '1 second', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), 5000 + i % 1000, 'pc-' || i % 8, 'line',"
    " '1.2', '/dev/hidraw' || i % 16, 'TF-' || i % 16, 'QOR-ZUMEK-APPL', 100000 + i % 100000,"
    " 120, 100, true, 'QOR-ZUMEK-APPL', 100000 + i % 100000, 124, 100, true, 'fw-1.24.LDR',"
    " '/srv/fw-1.24.LDR', 8192, repeat('c', 64), 124, 1, 2, 8214, '', CASE WHEN i % 20 = 0"
    " THEN 4 ELSE 0 END, CASE WHEN i % 20 = 0 THEN 'Out of the timeout response' ELSE"
    " 'No errors' END, '', 0, 'bench-' || i, CASE WHEN i % 20 = 0 THEN 1 ELSE 0 END, CASE WHEN"
    " i % 20 = 0 THEN 'link-failure' ELSE 'updated' END, 'valid', '', 'station-' || i % 8,"
    " 'bay ' || i % 16, '1-2.' || i % 16, 1, (extract(epoch FROM timestamp '2026-01-01' + i * "
    "interval '1 second')"
    " * 1000)::bigint FROM generate_series(1, 1000000) AS i";

void AddCentralFigures(BenchReport& report, const CliBenchPaths& paths, const std::string& server) {
    std::fprintf(stderr, "The line's server with %u records...\n", kCentralRecords);
    const std::string address = NewDatabase(server, "bench_central");
    LineServer tables;
    // Connecting makes the `updates` table in the new database, so it has to come before the fill,
    // which only inserts.
    bool filled = !address.empty() && tables.Connect(address).Ok();
    if (filled) {
        // A libpq connection of its own, as the fill and the VACUUM are sent as plain SQL through
        // Run.
        PGconn* conn = PQconnectdb(address.c_str());
        // VACUUM cannot run inside a transaction, so it gets its own call after the insert is
        // committed. It gives the planner fresh statistics, so the timings do not depend on
        // whether autovacuum has already been at work.
        filled = PQstatus(conn) == CONNECTION_OK && Run(conn, kFillCentral).empty() &&
                 Run(conn, "VACUUM ANALYZE updates").empty();
        PQfinish(conn);
    }
    if (!filled) {
        report.AddPending("line_serial_ms", "Line: history --server --serial N", "< 100 ms",
                          "the server's records could not be made");
        return;
    }
    // Serial 104242 belongs to the rows where i % 100000 is 4242: 4242, 104242 and so on up to
    // 904242, which makes the ten records in the note.
    AddCommandFigure(
        report,
        {paths.cli, "history", "--server", address, "--serial", std::to_string(100000 + 4242)},
        "line_serial_ms", "Line: history --server --serial N", "< 100 ms", kSerialLimitMs,
        std::to_string(kCentralRecords / kCentralUnits) + " records of the serial among " +
            std::to_string(kCentralRecords));
    AddCommandFigure(report, {paths.cli, "history", "--server", address, "--stats"},
                     "line_stats_ms", "Line: history --server --stats", "< 1 s", kStatsLimitMs,
                     "over " + std::to_string(kCentralRecords) + " records, " +
                         std::to_string(kCentralUnits) + " units");
}

}  // namespace

void RunLineBenches(BenchReport& report, const CliBenchPaths& paths, const std::string& server) {
    if (server.empty() || !ServerSupported()) {
        // These must be the keys the three functions below use, so that a run without a server
        // lists the same figures. The key also stands in for the label.
        for (const char* key : {"line_send_per_s", "line_server_down_cycle_ratio", "line_serial_ms",
                                "line_stats_ms"}) {
            report.AddPending(key, key, "", "no server (./scripts/bench starts one: --server)");
        }
        return;
    }
    std::fprintf(stderr, "The line's server...\n");
    // None of the three returns a result: each records its own failure, and the next one starts
    // regardless.
    AddSendFigure(report, server);
    AddServerDownFigure(report, paths, server);
    AddCentralFigures(report, paths, server);
}
