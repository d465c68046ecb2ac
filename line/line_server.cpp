/*
 * Keeps update records in PostgreSQL through libpq and reads them back. Connect comes first: it
 * opens the one connection and makes sure the tables exist. Send, ForEach and ComputeStats then
 * share that connection, and each runs a transaction of its own that it ends before returning, so
 * the next call can begin a fresh one. A failed statement becomes a LineResult through
 * Connection::Failure, which has to run before the rollback. Without a connection the three return
 * "not connected".
 */
#include "line/line_server.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "device/version_text.h"
#include "history/history_stats.h"
#include "line/server_sql.h"

namespace {

// Long enough for a server on the line's network; short enough that an
// update whose server is away ends soon after its record is written.
constexpr const char* kConnectTimeoutSeconds = "3";
// Records a statement inserts at once (40 parameters each, of PostgreSQL's
// 65535 at most).
constexpr std::size_t kRowsPerInsert = 200;
// Records a reading fetches from its cursor at once.
constexpr const char* kFetchRows = "2000";
// Held while the tables are created or upgraded: stations starting together
// create them once.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(2015041301)";

// PQexec may return null when memory runs out; unique_ptr then skips this call, and PQresultStatus
// reports a null result as a fatal error, so the status checks cover that case too.
struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// libpq's words on one line, without the password wherever it might stand.
std::string CleanError(std::string text, const std::string& password) {
    // libpq ends its messages with a newline; it goes first, or the loop below would turn it into
    // a trailing space.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    if (!password.empty()) {
        for (std::size_t at = text.find(password); at != std::string::npos;
             at = text.find(password)) {
            text.replace(at, password.size(), "***");
        }
    }
    return text;
}

// The value of `keyword` in `conninfo` as libpq reads it; empty when not given.
std::string ConninfoValue(const std::string& conninfo, std::string_view keyword) {
    // PQconninfoParse reads both the URI and the keyword form and fills in no defaults or
    // environment variables, so an empty answer means that the text itself does not give the
    // keyword. Text it cannot parse gives an empty answer as well.
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
    if (options == nullptr) {
        return {};
    }
    std::string value;
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (keyword == option->keyword && option->val != nullptr) {
            // Copied, because PQconninfoFree releases the strings of the options.
            value = option->val;
        }
    }
    PQconninfoFree(options);
    return value;
}

// The duration at 0-based `rank` of the sorted durations `histogram`
// (duration, how many) holds.
uint64_t DurationAtRank(const std::vector<std::pair<uint64_t, uint64_t>>& histogram,
                        uint64_t rank) {
    // Skips whole groups, lowering the rank by each one's size. With (100 ms, 2) and (200 ms, 3),
    // rank 3 passes the first group, becomes 1 and falls in the second: 200. The histogram must be
    // in ascending order; a rank past the end gives the longest duration.
    for (const auto& [duration, count] : histogram) {
        if (rank < count) {
            return duration;
        }
        rank -= count;
    }
    return histogram.empty() ? 0 : histogram.back().first;
}

// The median (the middle two's mean) and the nearest rank of 95 %, as the
// local summary takes them.
void SetCycleTimes(const std::vector<std::pair<uint64_t, uint64_t>>& histogram,
                   HistoryStats& stats) {
    uint64_t n = 0;
    for (const auto& entry : histogram) {
        n += entry.second;
    }
    // Both times stay unset without a cycle, which the summary shows as "-" or null; going on
    // would also make n / 2 - 1 wrap around.
    if (n == 0) {
        return;
    }
    // For n = 5 the median is rank 2; for n = 4 it is the mean of ranks 1 and 2, with a half
    // millisecond dropped.
    stats.medianCycleMs =
        n % 2 == 1 ? DurationAtRank(histogram, n / 2)
                   : (DurationAtRank(histogram, n / 2 - 1) + DurationAtRank(histogram, n / 2)) / 2;
    // Adding 99 before dividing rounds up: n = 20 gives 1999 / 100 = 19, so rank 18, the 19th
    // value. For n = 1 it gives rank 0, so the subtraction cannot wrap.
    stats.p95CycleMs = DurationAtRank(histogram, (n * 95 + 99) / 100 - 1);
}

}  // namespace

// Defined here so that the header needs no libpq. The password is kept only for Failure to take
// out of messages.
struct LineServer::Connection {
    struct Finish {
        void operator()(PGconn* conn) const { PQfinish(conn); }
    };
    std::unique_ptr<PGconn, Finish> conn;
    std::string password;

    // Call it right after the failed step and before Rollback: PQerrorMessage tells of the latest
    // operation only, and a successful ROLLBACK leaves it empty, which LineResult would take for
    // success.
    LineResult Failure(bool unreachable = false) const {
        LineResult failed{CleanError(PQerrorMessage(conn.get()), password), unreachable, false};
        // A server gone in the middle is away, as one never reached.
        failed.unreachable = unreachable || PQstatus(conn.get()) != CONNECTION_OK;
        return failed;
    }
    LineResult Execute(const char* sql) const {
        const Result result(PQexec(conn.get(), sql));
        const ExecStatusType status = PQresultStatus(result.get());
        // BEGIN or CREATE ends with PGRES_COMMAND_OK, a SELECT such as the schema lock with
        // PGRES_TUPLES_OK; both count as done.
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? LineResult{} : Failure();
    }
    // Sends the parameters as text and lets the server infer their types. No value can be NULL
    // this way, which is why Send builds its own call. The caller checks the status.
    Result Query(const std::string& sql, const std::vector<std::string>& parameters) const {
        std::vector<const char*> values;
        for (const std::string& value : parameters) {
            values.push_back(value.c_str());
        }
        return Result(PQexecParams(conn.get(), sql.c_str(), static_cast<int>(values.size()),
                                   nullptr, values.data(), nullptr, nullptr, 0));
    }
    void Rollback() const { PQclear(PQexec(conn.get(), "ROLLBACK")); }
    LineResult SetUpTables() const;
};

bool ServerSupported() {
    return true;
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// Connection.
LineServer::LineServer() = default;
LineServer::~LineServer() = default;

// Picks three fields by name, so the user and password are left out. "host=db port=5433
// dbname=line" gives "db:5433/line"; a conninfo that cannot be parsed gives "localhost/-".
std::string ShownServer(const std::string& conninfo) {
    const std::string host = ConninfoValue(conninfo, "host");
    const std::string port = ConninfoValue(conninfo, "port");
    const std::string dbname = ConninfoValue(conninfo, "dbname");
    std::string shown = host.empty() ? "localhost" : host;
    if (!port.empty()) {
        shown += ":" + port;
    }
    return shown + "/" + (dbname.empty() ? "-" : dbname);
}

LineResult LineServer::Connection::SetUpTables() const {
    {
        // The usual case, tables already current, ends here without a lock. The query stands
        // outside a transaction because it fails on a database without the table, and inside one
        // that failure would abort everything after it.
        const Result version(PQexec(conn.get(), "SELECT max(version) FROM touchflash_schema"));
        if (PQresultStatus(version.get()) == PGRES_TUPLES_OK && !PQgetisnull(version.get(), 0, 0) &&
            std::atoi(PQgetvalue(version.get(), 0, 0)) == kServerSchemaVersion) {
            return {};
        }
    }
    if (LineResult r = Execute("BEGIN"); !r.Ok()) {
        return r;
    }
    int version = 0;
    {
        // The lock lasts until the transaction ends, so each way out from here on must roll back
        // or commit, or other stations would keep waiting.
        if (LineResult r = Execute(kSchemaLock); !r.Ok()) {
            Rollback();
            return r;
        }
        if (LineResult r =
                Execute("CREATE TABLE IF NOT EXISTS touchflash_schema (version integer NOT NULL)");
            !r.Ok()) {
            Rollback();
            return r;
        }
        // Asked again under the lock, since another station may have created the tables after the
        // first look.
        const Result found(PQexec(conn.get(), "SELECT max(version) FROM touchflash_schema"));
        if (PQresultStatus(found.get()) != PGRES_TUPLES_OK) {
            const LineResult failed = Failure();
            Rollback();
            return failed;
        }
        // max() over an empty table is one row holding NULL; 0 therefore stands for tables not
        // created yet.
        version = PQgetisnull(found.get(), 0, 0) ? 0 : std::atoi(PQgetvalue(found.get(), 0, 0));
    }
    if (version > kServerSchemaVersion) {
        Rollback();
        return {
            "the server's tables are of a newer program (schema " + std::to_string(version) + ")",
            false, false};
    }
    // The first program to come creates the tables; a second one waited
    // for the lock and finds them.
    if (version == 0) {
        if (LineResult r = Execute(kCreateServerSchema); !r.Ok()) {
            Rollback();
            return r;
        }
        // The version is written in the transaction that creates the tables, so no other station
        // can see the number without the tables.
        const std::string mark =
            "INSERT INTO touchflash_schema VALUES (" + std::to_string(kServerSchemaVersion) + ")";
        if (LineResult r = Execute(mark.c_str()); !r.Ok()) {
            Rollback();
            return r;
        }
    }
    return Execute("COMMIT");
}

LineResult LineServer::Connect(const std::string& conninfo) {
    // A connection from an earlier call is closed here. If this call fails early, conn stays null,
    // which is why the other methods test both pointers.
    connection_ = std::make_unique<Connection>();
    // Checked beforehand because PQconnectdbParams would take a text such as "line", with no "="
    // and no URI prefix, as a plain database name; here it is refused.
    if (PQconninfoOption* parsed = PQconninfoParse(conninfo.c_str(), nullptr)) {
        PQconninfoFree(parsed);
    } else {
        return {"the server's address cannot be read (a libpq URI or keyword string)", false,
                false};
    }
    connection_->password = ConninfoValue(conninfo, "password");
    // The address as given, expanded, then a timeout when it names none.
    std::vector<const char*> keywords = {"dbname", "application_name"};
    // libpq lets a later keyword override an earlier one. The conninfo expands from the first
    // entry, so the application name after it wins over one given there.
    std::vector<const char*> values = {conninfo.c_str(), "touchflash"};
    // An entry added here would override the conninfo and the environment alike, so it is added
    // only when neither sets a timeout.
    if (ConninfoValue(conninfo, "connect_timeout").empty() &&
        std::getenv("PGCONNECT_TIMEOUT") == nullptr) {
        keywords.push_back("connect_timeout");
        values.push_back(kConnectTimeoutSeconds);
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The final 1 makes libpq expand the dbname entry as a whole conninfo. The call blocks until
    // the connection stands or has failed.
    connection_->conn.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (connection_->conn == nullptr) {
        return {"out of memory", true, false};
    }
    if (PQstatus(connection_->conn.get()) != CONNECTION_OK) {
        return connection_->Failure(true);
    }
    // Notices (a table that exists already) are no user's business.
    PQsetNoticeProcessor(
        connection_->conn.get(), [](void*, const char*) {}, nullptr);
    return connection_->SetUpTables();
}

LineResult LineServer::Send(std::span<const UpdateRecord> records) {
    if (connection_ == nullptr || connection_->conn == nullptr) {
        return {"not connected", true, false};
    }
    if (records.empty()) {
        return {};
    }
    const Connection& c = *connection_;
    if (LineResult r = c.Execute("BEGIN"); !r.Ok()) {
        return r;
    }
    // Below, the column list becomes the assignments for a record that is already there: "uuid,
    // kind, host" turns into "kind = EXCLUDED.kind, host = EXCLUDED.host". EXCLUDED is the row
    // that was to be inserted; uuid is left out as the key that matched.
    const int columns = ServerColumnCount();
    std::string update;
    {
        const std::string list = ServerColumnList();
        std::size_t from = 0;
        while (from <= list.size()) {
            std::size_t to = list.find(", ", from);
            const std::string name = list.substr(from, to == std::string::npos ? to : to - from);
            if (name != "uuid") {
                update += std::string(update.empty() ? "" : ", ") + name + " = EXCLUDED." + name;
            }
            if (to == std::string::npos) {
                break;
            }
            from = to + 2;
        }
    }
    // 450 records make statements of 200, 200 and 50, all inside the one transaction. A UUID may
    // not occur twice in the same statement: PostgreSQL refuses to let ON CONFLICT DO UPDATE touch
    // a row a second time.
    for (std::size_t first = 0; first < records.size(); first += kRowsPerInsert) {
        const std::size_t count = std::min(kRowsPerInsert, records.size() - first);
        std::string sql = "INSERT INTO updates (" + ServerColumnList() + ") VALUES ";
        std::vector<std::string> texts;
        std::vector<bool> nulls;
        std::vector<std::string> rowValues;
        std::vector<bool> rowNulls;
        for (std::size_t i = 0; i < count; ++i) {
            RecordParameters(records[first + i], rowValues, rowNulls);
            sql += i == 0 ? "(" : ", (";
            for (int column = 0; column < columns; ++column) {
                // The numbers run on across the rows: with 40 columns the second row starts at
                // $41. The size is read before the push, hence the + 1.
                sql += (column == 0 ? "$" : ", $") + std::to_string(texts.size() + 1);
                texts.push_back(rowValues[column]);
                nulls.push_back(rowNulls[column]);
            }
            sql += ")";
        }
        // Stored once: a record sent again is kept as it is, but for an
        // unfinished one that now comes finished.
        sql += " ON CONFLICT (uuid) DO UPDATE SET " + update +
               " WHERE updates.outcome = 'unfinished' AND EXCLUDED.outcome <> 'unfinished'";
        // Pointers are taken only once texts is complete, since a growing vector moves its strings
        // and would leave them dangling.
        std::vector<const char*> values;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            values.push_back(nulls[i] ? nullptr : texts[i].c_str());
        }
        const Result inserted(PQexecParams(c.conn.get(), sql.c_str(),
                                           static_cast<int>(values.size()), nullptr, values.data(),
                                           nullptr, nullptr, 0));
        // A record that was kept as it is also counts as success. A failure undoes the earlier
        // statements of this call too.
        if (PQresultStatus(inserted.get()) != PGRES_COMMAND_OK) {
            const LineResult failed = c.Failure();
            c.Rollback();
            return failed;
        }
    }
    return c.Execute("COMMIT");
}

// Reads through a cursor, so only one fetch of rows is in memory at a time. The transaction stays
// open while `each` runs, so `each` must not call this LineServer: that call's COMMIT or ROLLBACK
// would close the cursor.
LineResult LineServer::ForEach(const HistoryQuery& query,
                               const std::function<bool(const UpdateRecord&)>& each) {
    if (connection_ == nullptr || connection_->conn == nullptr) {
        return {"not connected", true, false};
    }
    const Connection& c = *connection_;
    std::vector<std::string> parameters;
    std::string sql = "DECLARE records NO SCROLL CURSOR FOR SELECT " + ServerColumnList() +
                      " FROM updates" + ServerWhereClause(query, parameters) +
                      " ORDER BY started DESC, id DESC";
    if (query.limit) {
        sql += " LIMIT " + std::to_string(*query.limit);
    }
    // A cursor declared without WITH HOLD lives only inside a transaction, so BEGIN precedes the
    // DECLARE.
    if (LineResult r = c.Execute("BEGIN READ ONLY"); !r.Ok()) {
        return r;
    }
    const Result declared = c.Query(sql, parameters);
    if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK) {
        const LineResult failed = c.Failure();
        c.Rollback();
        return failed;
    }
    const std::string fetch = std::string("FETCH ") + kFetchRows + " FROM records";
    // Reused for each row; the pointers lead into `rows` and are valid only until that result is
    // cleared.
    std::vector<const char*> fields(static_cast<std::size_t>(ServerColumnCount()));
    for (;;) {
        const Result rows(PQexec(c.conn.get(), fetch.c_str()));
        if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) {
            const LineResult failed = c.Failure();
            c.Rollback();
            return failed;
        }
        const int n = PQntuples(rows.get());
        for (int row = 0; row < n; ++row) {
            for (int column = 0; column < ServerColumnCount(); ++column) {
                // PQgetvalue gives an empty string for NULL, so only PQgetisnull can tell the two
                // apart.
                fields[column] = PQgetisnull(rows.get(), row, column)
                                     ? nullptr
                                     : PQgetvalue(rows.get(), row, column);
            }
            if (!each(RecordFromRow(fields))) {
                // Stopping early at the caller's wish is a success.
                c.Rollback();
                return {};
            }
        }
        // An empty fetch marks the end: 4500 records take fetches of 2000, 2000, 500 and 0.
        if (n == 0) {
            break;
        }
    }
    c.Rollback();  // a reading: nothing to keep
    return {};
}

LineResult LineServer::ComputeStats(const HistoryQuery& query, HistoryStats& stats) {
    // Cleared before anything can fail. An error in a later reading leaves the earlier figures in
    // place, so stats counts only when the result is Ok.
    stats = {};
    if (connection_ == nullptr || connection_->conn == nullptr) {
        return {"not connected", true, false};
    }
    const Connection& c = *connection_;
    // One snapshot for the three readings.
    if (LineResult r = c.Execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); !r.Ok()) {
        return r;
    }
    const auto fail = [&c]() {
        const LineResult failed = c.Failure();
        c.Rollback();
        return failed;
    };
    // Parallel workers for the scans of a large table.
    if (LineResult r = c.Execute("SET LOCAL max_parallel_workers_per_gather = 4"); !r.Ok()) {
        return fail();
    }
    // The units: each by its serial, whether its first and its last record
    // (by their start) passed: the start in milliseconds, doubled, plus 1
    // for a pass, is least for the first record and greatest for the last.
    std::vector<std::string> parameters;
    const std::string where = ServerWhereClause(query, parameters);
    // A unit that passed at 1000 and failed at 2000 has k = 2001 and 4000: the least is odd, so it
    // passed first, and the greatest even, so it did not pass finally. At equal starts the failure
    // counts as first and the pass as last.
    const std::string units =
        std::string(
            "SELECT count(*), count(*) FILTER (WHERE f % 2 = 1),"
            " count(*) FILTER (WHERE l % 2 = 1), coalesce(sum(n), 0) FROM"
            " (SELECT min(k) AS f, max(k) AS l, count(*) AS n FROM (SELECT ") +
        kServerUnitKey + " AS unit, " + kServerUnitOrder + " * 2 + CASE WHEN " + kServerPassed +
        " THEN 1 ELSE 0 END AS k FROM updates" + where + ") r GROUP BY unit) u";
    {
        const Result rows = c.Query(units, parameters);
        if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) {
            return fail();
        }
        // An aggregate without GROUP BY returns exactly one row, even when no record matches, so
        // row 0 exists.
        stats.units = static_cast<uint32_t>(std::atoll(PQgetvalue(rows.get(), 0, 0)));
        stats.passedFirst = static_cast<uint32_t>(std::atoll(PQgetvalue(rows.get(), 0, 1)));
        stats.passedFinal = static_cast<uint32_t>(std::atoll(PQgetvalue(rows.get(), 0, 2)));
        stats.records = static_cast<uint32_t>(std::atoll(PQgetvalue(rows.get(), 0, 3)));
    }
    // The finished updates' cycles as a histogram (few distinct durations
    // of whole milliseconds), from which the median and the 95th percentile
    // are read as the local summary reads them from the sorted list.
    {
        // Each statement needs a list of its own, since its placeholders refer to the parameters
        // gathered with its own WHERE clause. ORDER BY gives the ascending order that
        // DurationAtRank relies on.
        std::vector<std::string> cycleParameters;
        const std::string cycles =
            "SELECT duration_ms, count(*) FROM updates" +
            ServerWhereClause(query, cycleParameters, "kind = 0 AND outcome <> 'unfinished'") +
            " GROUP BY duration_ms ORDER BY duration_ms";
        const Result rows = c.Query(cycles, cycleParameters);
        if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) {
            return fail();
        }
        std::vector<std::pair<uint64_t, uint64_t>> histogram;
        for (int row = 0; row < PQntuples(rows.get()); ++row) {
            histogram.emplace_back(std::strtoull(PQgetvalue(rows.get(), row, 0), nullptr, 10),
                                   std::strtoull(PQgetvalue(rows.get(), row, 1), nullptr, 10));
        }
        SetCycleTimes(histogram, stats);
    }
    // The failures, by reason, file version and host at once: few kinds.
    {
        // A record without result text is grouped under its outcome. coalesce keeps records whose
        // pass condition is NULL, which a bare NOT would drop.
        std::vector<std::string> failureParameters;
        const std::string failures =
            "SELECT CASE WHEN result_text = '' THEN outcome ELSE result_text END, file_version,"
            " host, count(*) FROM updates" +
            ServerWhereClause(query, failureParameters,
                              std::string("NOT coalesce(") + kServerPassed + ", false)") +
            " GROUP BY 1, 2, 3";
        const Result rows = c.Query(failures, failureParameters);
        if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) {
            return fail();
        }
        std::map<std::string, uint32_t> byReason;
        std::map<std::string, uint32_t> byVersion;
        std::map<std::string, uint32_t> byHost;
        for (int row = 0; row < PQntuples(rows.get()); ++row) {
            // Each row adds its count to all three maps: (timeout, version 1, host A, 3) and
            // (timeout, version 2, host B, 2) make 5 for timeout, but 3 and 2 by version and by
            // host.
            const auto count = static_cast<uint32_t>(std::atoll(PQgetvalue(rows.get(), row, 3)));
            byReason[PQgetvalue(rows.get(), row, 0)] += count;
            byVersion[VersionText(
                static_cast<uint16_t>(std::atoi(PQgetvalue(rows.get(), row, 1))))] += count;
            byHost[PQgetvalue(rows.get(), row, 2)] += count;
        }
        stats.byReason = CountsMostFirst(byReason);
        stats.byVersion = CountsMostFirst(byVersion);
        stats.byHost = CountsMostFirst(byHost);
    }
    // Also ends the SET LOCAL, so the worker setting does not reach later statements.
    c.Rollback();
    return {};
}
