#include "history/history_store.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

#include "base/text_format.h"
#include "base/utf8_path.h"
#include "base/write_access.h"
#include "history/record_conversion.h"

namespace {

// Long enough for another program's record to be written meanwhile, many
// times over.
constexpr int kBusyTimeoutMs = 10000;
// Between two tries of the set-up of a history another program sets up too.
constexpr auto kSetUpRetryPause = std::chrono::milliseconds(5);
// 2: the record's kind (an update, or a controller skipped or not updated).
// 3: the record's UUID, its exit code and outcome word (an update's record
// begun unfinished and completed in place), the file's signature.
// 4: where on the line (the station, the bay's label and port), the attempt,
// and whether the record was sent to the line's server (the outbox).
constexpr int kSchemaVersion = 4;

// The columns of a record, in the order of the insert's parameters and of
// the select's results.
constexpr const char* kColumnNames[] = {
    "started",
    "ended",
    "duration_ms",
    "host",
    "user",
    "program_version",
    "bridge_path",
    "bridge_serial",
    "before_name",
    "before_serial",
    "before_app_version",
    "before_boot_version",
    "before_application",
    "after_name",
    "after_serial",
    "after_app_version",
    "after_boot_version",
    "after_application",
    "file_name",
    "file_path",
    "file_size",
    "file_sha256",
    "file_version",
    "product_code",
    "type_code",
    "bytes_written",
    "forgiven_writes",
    "result_code",
    "result_text",
    "shown_text",
    "kind",
    "uuid",
    "exit_code",
    "outcome",
    "signature_verdict",
    "signature_key_id",
    "station",
    "bay_label",
    "bay_port",
    "attempt",
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumnNames));

// What schemas 3 and 4 add to the tables of schemas 1 and 2 (2 added the
// kind). An older program's insert leaves them at their defaults (NULL: no
// outcome yet, no station), which the next opening converts; its records are
// not sent yet.
constexpr const char* kAddedColumns[][2] = {
    {"kind", "INTEGER NOT NULL DEFAULT 0"},
    {"uuid", "TEXT"},
    {"exit_code", "INTEGER"},
    {"outcome", "TEXT"},
    {"signature_verdict", "TEXT NOT NULL DEFAULT ''"},
    {"signature_key_id", "TEXT NOT NULL DEFAULT ''"},
    {"station", "TEXT"},
    {"bay_label", "TEXT NOT NULL DEFAULT ''"},
    {"bay_port", "TEXT NOT NULL DEFAULT ''"},
    {"attempt", "INTEGER NOT NULL DEFAULT 1"},
    {"sent", "INTEGER NOT NULL DEFAULT 0"},
};

constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS updates ("
    " id INTEGER PRIMARY KEY,"
    " started TEXT NOT NULL, ended TEXT NOT NULL, duration_ms INTEGER NOT NULL,"
    " host TEXT NOT NULL, user TEXT NOT NULL, program_version TEXT NOT NULL,"
    " bridge_path TEXT NOT NULL, bridge_serial TEXT NOT NULL,"
    " before_name TEXT NOT NULL, before_serial INTEGER NOT NULL,"
    " before_app_version INTEGER NOT NULL, before_boot_version INTEGER NOT NULL,"
    " before_application INTEGER NOT NULL,"
    " after_name TEXT, after_serial INTEGER, after_app_version INTEGER,"
    " after_boot_version INTEGER, after_application INTEGER,"
    " file_name TEXT NOT NULL, file_path TEXT NOT NULL, file_size INTEGER NOT NULL,"
    " file_sha256 TEXT NOT NULL, file_version INTEGER NOT NULL,"
    " product_code INTEGER NOT NULL, type_code INTEGER NOT NULL,"
    " bytes_written INTEGER NOT NULL, forgiven_writes TEXT NOT NULL,"
    " result_code INTEGER NOT NULL, result_text TEXT NOT NULL, shown_text TEXT NOT NULL,"
    " kind INTEGER NOT NULL DEFAULT 0);";

// A line asks for one controller's updates (by its serial before or after),
// those since a date; an update completes its own record.
constexpr const char* kCreateIndexes =
    "CREATE INDEX IF NOT EXISTS updates_by_serial ON updates(before_serial);"
    "CREATE INDEX IF NOT EXISTS updates_by_serial_after ON updates(after_serial);"
    "CREATE INDEX IF NOT EXISTS updates_by_start ON updates(started);"
    "CREATE UNIQUE INDEX IF NOT EXISTS updates_by_uuid ON updates(uuid);"
    // The outbox: the few records not sent yet, found without a scan.
    "CREATE INDEX IF NOT EXISTS updates_pending ON updates(id) WHERE sent = 0;";

// Owns one prepared statement and finalizes it at the end of its scope; a copy would finalize it
// twice, so copying is ruled out. Parameters are counted from 1 but result columns from 0:
// `started` is bound at 1 and read at 0.
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            statement_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return statement_ != nullptr; }
    sqlite3_stmt* Get() const { return statement_; }

    void Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary text, such as the one
        // from FormatForgiven, may be gone by the time the statement runs.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void Bind(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    void BindNull(int index) { sqlite3_bind_null(statement_, index); }

    std::string Text(int column) const {
        // The pointer holds only until the next step or the end of the statement, hence the copy.
        // A NULL column reads as an empty text, so a caller that needs the difference must ask
        // IsNull first.
        const auto* text = sqlite3_column_text(statement_, column);
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// SQLite keeps only the message of the latest call on a connection, so this has to be called
// before a rollback or before the connection is closed. The handle is null when SQLite had no
// memory to make one.
HistoryResult Failure(sqlite3* db) {
    return {db != nullptr ? sqlite3_errmsg(db) : "out of memory"};
}

// The same, naming the database's file.
HistoryResult FailureAt(const std::string& path, sqlite3* db) {
    HistoryResult failed = Failure(db);
    failed.error = path + ": " + failed.error;
    return failed;
}

// The text may hold several statements separated by semicolons. They run in order and stop at the
// first failure, which can leave a transaction open for the caller to roll back.
HistoryResult Execute(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Failure(db);
    }
    return {};
}

// Fills five parameters in a row from `first`. ReadSnapshot takes the same five in the same order,
// but its `first` is one lower because columns start at 0: 9 here is 8 there, and 14 is 13.
void BindSnapshot(Statement& insert, int first, const ControllerSnapshot& controller) {
    insert.Bind(first, controller.name);
    insert.Bind(first + 1, static_cast<int64_t>(controller.serialNumber));
    insert.Bind(first + 2, static_cast<int64_t>(controller.appVersion));
    insert.Bind(first + 3, static_cast<int64_t>(controller.bootVersion));
    insert.Bind(first + 4, static_cast<int64_t>(controller.application));
}

ControllerSnapshot ReadSnapshot(const Statement& select, int first) {
    return {select.Text(first), static_cast<uint32_t>(select.Integer(first + 1)),
            static_cast<uint16_t>(select.Integer(first + 2)),
            static_cast<uint16_t>(select.Integer(first + 3)), select.Integer(first + 4) != 0};
}

UpdateRecord ReadRecord(const Statement& select) {
    UpdateRecord record;
    record.started = select.Text(0);
    record.ended = select.Text(1);
    record.durationMs = static_cast<uint64_t>(select.Integer(2));
    record.host = select.Text(3);
    record.user = select.Text(4);
    record.programVersion = select.Text(5);
    record.bridge = {select.Text(6), select.Text(7)};
    record.before = ReadSnapshot(select, 8);
    if (!select.IsNull(13)) {
        record.after = ReadSnapshot(select, 13);
    }
    record.fileName = select.Text(18);
    record.filePath = select.Text(19);
    record.fileSize = static_cast<uint32_t>(select.Integer(20));
    record.fileSha256 = select.Text(21);
    record.fileVersion = static_cast<uint16_t>(select.Integer(22));
    record.productCode = static_cast<uint8_t>(select.Integer(23));
    record.typeCode = static_cast<uint8_t>(select.Integer(24));
    record.bytesWritten = static_cast<uint32_t>(select.Integer(25));
    record.forgivenWrites = ParseForgivenWritesColumn(select.Text(26));
    record.result = static_cast<LinkResult>(select.Integer(27));
    record.resultText = select.Text(28);
    record.shownText = select.Text(29);
    record.kind = static_cast<RecordKind>(select.Integer(30));
    record.uuid = select.Text(31);
    record.finished = select.Text(33) != "unfinished";
    // A record an older program wrote has no code yet (a history read as it
    // is, not converted): its meaning gives it one.
    record.code = select.IsNull(32)
                      ? CodeOfOlderRecord(record.kind, record.result, record.resultText)
                      : static_cast<int32_t>(select.Integer(32));
    record.signatureVerdict = select.Text(34);
    record.signatureKeyId = select.Text(35);
    // An older program's record names no station: its host was it.
    record.station = select.IsNull(36) ? record.host : select.Text(36);
    record.bayLabel = select.Text(37);
    record.bayPort = select.Text(38);
    record.attempt = select.IsNull(39) ? 1 : static_cast<uint32_t>(select.Integer(39));
    return record;
}

bool HasColumn(sqlite3* db, const char* column) {
    Statement select(db, "SELECT COUNT(*) FROM pragma_table_info('updates') WHERE name = ?1");
    if (!select.Prepared()) {
        return false;
    }
    select.Bind(1, std::string(column));
    return sqlite3_step(select.Get()) == SQLITE_ROW && select.Integer(0) > 0;
}

// The select's columns, each there or NULL in its place.
std::string SelectColumns(sqlite3* db) {
    std::string columns;
    for (const char* name : kColumnNames) {
        columns += columns.empty() ? "" : ", ";
        columns += HasColumn(db, name) ? name : "NULL";
    }
    return columns;
}

// A new UUID for each record that has none, made by SQLite itself (version
// 4: random but for the version and variant bits).
constexpr const char* kGiveUuids =
    "UPDATE updates SET uuid = lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' ||"
    " substr(hex(randomblob(2)), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) ||"
    " substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))) WHERE uuid IS NULL";

// The records an older program wrote (no outcome yet): their code and word.
// A record's meaning rests on its kind, its result and (for a station's
// refusal) its reason, which few records differ in: each such meaning is
// converted once, then every record takes its own in one pass.
HistoryResult ConvertOlderRecords(sqlite3* db) {
    if (HistoryResult r = Execute(db,
                                  "CREATE TEMP TABLE meanings (kind INTEGER, result_code INTEGER,"
                                  " reason TEXT, code INTEGER, word TEXT,"
                                  " PRIMARY KEY (kind, result_code, reason))");
        !r.Ok()) {
        return r;
    }
    std::vector<UpdateRecord> meanings;
    {
        Statement select(db,
                         "SELECT DISTINCT kind, result_code, CASE WHEN kind = 2 THEN result_text"
                         " ELSE '' END FROM updates WHERE outcome IS NULL");
        if (!select.Prepared()) {
            return Failure(db);
        }
        while (sqlite3_step(select.Get()) == SQLITE_ROW) {
            UpdateRecord meaning;
            meaning.kind = static_cast<RecordKind>(select.Integer(0));
            meaning.result = static_cast<LinkResult>(select.Integer(1));
            meaning.resultText = select.Text(2);
            meaning.code = CodeOfOlderRecord(meaning.kind, meaning.result, meaning.resultText);
            meanings.push_back(meaning);
        }
    }
    {
        Statement insert(db, "INSERT INTO meanings VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!insert.Prepared()) {
            return Failure(db);
        }
        for (const UpdateRecord& meaning : meanings) {
            insert.Bind(1, static_cast<int64_t>(meaning.kind));
            insert.Bind(2, static_cast<int64_t>(meaning.result));
            insert.Bind(3, meaning.resultText);
            insert.Bind(4, static_cast<int64_t>(meaning.code));
            insert.Bind(5, std::string(OutcomeWord(meaning)));
            if (sqlite3_step(insert.Get()) != SQLITE_DONE) {
                return Failure(db);
            }
            sqlite3_reset(insert.Get());
        }
    }
    if (HistoryResult r = Execute(
            db,
            "UPDATE updates SET (exit_code, outcome) = (SELECT code, word FROM meanings m"
            " WHERE m.kind = updates.kind AND m.result_code = updates.result_code AND m.reason ="
            " CASE WHEN updates.kind = 2 THEN updates.result_text ELSE '' END)"
            " WHERE outcome IS NULL");
        !r.Ok()) {
        return r;
    }
    if (HistoryResult r = Execute(db, "DROP TABLE meanings"); !r.Ok()) {
        return r;
    }
    if (HistoryResult r = Execute(db, "UPDATE updates SET station = host WHERE station IS NULL");
        !r.Ok()) {
        return r;
    }
    return Execute(db, kGiveUuids);
}

HistoryResult UpgradeSchema(sqlite3* db) {
    if (HistoryResult r = Execute(db, "BEGIN IMMEDIATE"); !r.Ok()) {
        return r;
    }
    if (HistoryResult r = Execute(db, kCreateSchema); !r.Ok()) {
        return r;
    }
    // Tables of an older schema: what they lack, at the defaults that say so.
    for (const auto& [column, type] : kAddedColumns) {
        if (!HasColumn(db, column)) {
            const std::string add =
                std::string("ALTER TABLE updates ADD COLUMN ") + column + " " + type;
            if (HistoryResult r = Execute(db, add.c_str()); !r.Ok()) {
                return r;
            }
        }
    }
    if (HistoryResult r = Execute(db, kCreateIndexes); !r.Ok()) {
        return r;
    }
    if (HistoryResult r = ConvertOlderRecords(db); !r.Ok()) {
        return r;
    }
    const std::string commit = "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
    return Execute(db, commit.c_str());
}

// True when SQLite's last answer on `db` was that another program holds the file.
bool HeldByAnother(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// The log mode, the tables and their version, as this program writes them.
// `held`: it failed because another program held the file.
HistoryResult SetUpDatabase(sqlite3* db, bool& held) {
    held = false;
    // The write-ahead log lets readers and one writer at a time work side by
    // side. A committed record outlives a crash of the program; the log is
    // synced to the disk at its checkpoints, not at every record, which keeps
    // a record's writing well under a millisecond on a busy disk.
    for (const char* setup : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                              "PRAGMA journal_size_limit=1048576"}) {
        if (HistoryResult r = Execute(db, setup); !r.Ok()) {
            held = HeldByAnother(db);
            return r;
        }
    }
    int version = 0;
    {
        // Finished before anything is written: an open read would keep this
        // program from writing while another one waits for it to let go.
        Statement select(db, "PRAGMA user_version");
        if (!select.Prepared() || sqlite3_step(select.Get()) != SQLITE_ROW) {
            held = HeldByAnother(db);
            return Failure(db);
        }
        version = static_cast<int>(select.Integer(0));
    }
    if (version == kSchemaVersion) {
        return {};
    }
    // The first program to come creates the tables, or adds what an older
    // program's tables lack and converts its records; a second one waits for
    // the first to finish, then finds them. An older program that opens the
    // file afterwards puts its own version number back and keeps writing its
    // columns; the added ones take their defaults, and the next newer program
    // converts those records in turn.
    if (HistoryResult r = UpgradeSchema(db); !r.Ok()) {
        held = HeldByAnother(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
    }
    return {};
}

// `path` as an SQLite URI ("file:" and the path with %, ? and # escaped).
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            uri += FormatText("%%%02X", static_cast<unsigned char>(c));
        } else {
            uri += c;
        }
    }
    return uri;
}

bool Writable(const std::string& path) {
    return MayWritePath(path);
}

// True when the write-ahead log beside `path` holds records not yet in it.
bool LogHoldsRecords(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(PathFromUtf8(path + "-wal"), error);
    return !error && size > 0;
}

// The WHERE clause of `query` (its parameters numbered as BindQuery binds
// them). A history of an older schema read as it is names no station (its
// host was it) and sent nothing.
std::string WhereClause(sqlite3* db, const HistoryQuery& query) {
    std::vector<std::string> terms;
    if (query.serialNumber) {
        terms.emplace_back("(before_serial = ?1 OR after_serial = ?1)");
    }
    if (!query.since.empty()) {
        terms.emplace_back("started >= ?2");
    }
    if (!query.host.empty()) {
        terms.emplace_back("host = ?3");
    }
    if (!query.sha256.empty()) {
        terms.emplace_back("file_sha256 = ?4");
    }
    if (!query.station.empty()) {
        terms.emplace_back(HasColumn(db, "station") ? "COALESCE(station, host) = ?5" : "host = ?5");
    }
    if (query.pendingOnly && HasColumn(db, "sent")) {
        terms.emplace_back("sent = 0");
    }
    std::string where;
    for (const std::string& term : terms) {
        where += where.empty() ? " WHERE " : " AND ";
        where += term;
    }
    return where;
}

void BindQuery(Statement& select, const HistoryQuery& query) {
    if (query.serialNumber) {
        select.Bind(1, static_cast<int64_t>(*query.serialNumber));
    }
    if (!query.since.empty()) {
        select.Bind(2, query.since);
    }
    if (!query.host.empty()) {
        select.Bind(3, query.host);
    }
    if (!query.sha256.empty()) {
        select.Bind(4, query.sha256);
    }
    if (!query.station.empty()) {
        select.Bind(5, query.station);
    }
}

}  // namespace

HistoryResult HistoryStore::Connect(const std::string& name, int flags, const std::string& path) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    db_.reset(db);
    if (opened != SQLITE_OK) {
        const HistoryResult failed = FailureAt(path, db);
        db_.reset();
        return failed;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return {};
}

HistoryResult HistoryStore::Open(const std::string& path) {
    db_.reset();
    if (path.empty()) {
        return {"no place for the history (HOME is not set)"};
    }
    std::error_code error;
    const std::filesystem::path folder = PathFromUtf8(path).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            return {Utf8OfPath(folder) + ": " + error.message()};
        }
    }
    if (HistoryResult r = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, path);
        !r.Ok()) {
        return r;
    }
    sqlite3* db = db_.get();
    // The last program to close the history copies the log into the database
    // file (SQLite's checkpoint on close, left on): the one file then holds
    // every record, and may be copied or moved alone.
    //
    // Programs that open a new history together: where waiting could end in
    // a deadlock (the change to the write-ahead log, a read that must become
    // a write), SQLite answers "locked" at once instead of waiting, so the
    // set-up is tried again until the busy timeout has passed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        bool held = false;
        const HistoryResult r = SetUpDatabase(db, held);
        if (r.Ok()) {
            columns_ = SelectColumns(db);
            return {};
        }
        if (!held || std::chrono::steady_clock::now() >= deadline) {
            db_.reset();
            return {path + ": " + r.error};
        }
        std::this_thread::sleep_for(kSetUpRetryPause);
    }
}

HistoryResult HistoryStore::OpenForReading(const std::string& path) {
    db_.reset();
    if (path.empty()) {
        return {"no place for the history (HOME is not set)"};
    }
    std::error_code error;
    if (!std::filesystem::exists(PathFromUtf8(path), error)) {
        HistoryResult missing{path};
        missing.missing = true;
        return missing;
    }
    const std::string folder = Utf8OfPath(PathFromUtf8(path).parent_path());
    // A history this user may write is opened as a writer would (and an
    // older one converted); another is read as it is. SQLite cannot share a
    // write-ahead log it may not write beside the file: with nothing in the
    // log, the file is read as it stands (immutable).
    if (Writable(path) && Writable(folder.empty() ? "." : folder)) {
        return Open(path);
    }
    const std::string uri = FileUri(path) + (LogHoldsRecords(path) ? "" : "?immutable=1");
    if (HistoryResult r = Connect(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, path); !r.Ok()) {
        return r;
    }
    sqlite3* db = db_.get();
    columns_ = SelectColumns(db);
    if (!HasColumn(db, "started")) {
        HistoryResult failed = Failure(db);
        failed.error = path + ": " +
                       (sqlite3_errcode(db) == SQLITE_OK ? "no such table: updates" : failed.error);
        db_.reset();
        return failed;
    }
    return {};
}

HistoryResult HistoryStore::Append(const UpdateRecord& record) {
    if (db_ == nullptr) {
        return {"the history is not open"};
    }
    // One statement, committed on its own; the busy timeout waits out
    // another program's write.
    return Insert(record);
}

HistoryResult HistoryStore::AppendAll(std::span<const UpdateRecord> records) {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    // Makes the records go in all together or not at all, and spares a commit for each row.
    if (HistoryResult begun = Execute(db, "BEGIN IMMEDIATE"); !begun.Ok()) {
        return begun;
    }
    for (const UpdateRecord& record : records) {
        if (HistoryResult r = Insert(record); !r.Ok()) {
            // `r` already holds its message, so the rollback cannot replace the reason that is
            // returned.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return r;
        }
    }
    if (HistoryResult committed = Execute(db, "COMMIT"); !committed.Ok()) {
        return committed;
    }
    // Many records at once make a long log, which every program opening the
    // history would read again: fold it into the database now.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // The checkpoint's result is not looked at: the rows are committed by then, and whatever stays
    // in the log is still read as part of the database.
    return {};
}

namespace {

// Every column's value of `record`, bound in kColumnNames' order.
void BindRecord(Statement& statement, const UpdateRecord& record) {
    statement.Bind(1, record.started);
    statement.Bind(2, record.ended);
    statement.Bind(3, static_cast<int64_t>(record.durationMs));
    statement.Bind(4, record.host);
    statement.Bind(5, record.user);
    statement.Bind(6, record.programVersion);
    statement.Bind(7, record.bridge.path);
    statement.Bind(8, record.bridge.serialNumber);
    BindSnapshot(statement, 9, record.before);
    if (record.after) {
        BindSnapshot(statement, 14, *record.after);
    } else {
        for (int i = 14; i < 19; ++i) {
            statement.BindNull(i);
        }
    }
    statement.Bind(19, record.fileName);
    statement.Bind(20, record.filePath);
    statement.Bind(21, static_cast<int64_t>(record.fileSize));
    statement.Bind(22, record.fileSha256);
    statement.Bind(23, static_cast<int64_t>(record.fileVersion));
    statement.Bind(24, static_cast<int64_t>(record.productCode));
    statement.Bind(25, static_cast<int64_t>(record.typeCode));
    statement.Bind(26, static_cast<int64_t>(record.bytesWritten));
    statement.Bind(27, ForgivenWritesColumn(record.forgivenWrites));
    statement.Bind(28, static_cast<int64_t>(record.result));
    statement.Bind(29, record.resultText);
    statement.Bind(30, record.shownText);
    statement.Bind(31, static_cast<int64_t>(record.kind));
    statement.Bind(32, record.uuid.empty() ? NewRecordUuid() : record.uuid);
    // An unfinished record has no code yet.
    if (record.finished) {
        statement.Bind(33, static_cast<int64_t>(record.code));
    } else {
        statement.BindNull(33);
    }
    statement.Bind(34, std::string(OutcomeWord(record)));
    statement.Bind(35, record.signatureVerdict);
    statement.Bind(36, record.signatureKeyId);
    statement.Bind(37, record.station.empty() ? record.host : record.station);
    statement.Bind(38, record.bayLabel);
    statement.Bind(39, record.bayPort);
    statement.Bind(40, static_cast<int64_t>(record.attempt));
}

std::string ColumnList() {
    std::string list;
    for (const char* name : kColumnNames) {
        list += list.empty() ? "" : ", ";
        list += name;
    }
    return list;
}

}  // namespace

HistoryResult HistoryStore::Insert(const UpdateRecord& record) {
    sqlite3* db = db_.get();
    std::string sql = "INSERT INTO updates (" + ColumnList() + ") VALUES (?";
    for (int i = 1; i < kColumnCount; ++i) {
        sql += ",?";
    }
    sql += ")";
    Statement insert(db, sql);
    if (!insert.Prepared()) {
        return Failure(db);
    }
    BindRecord(insert, record);
    if (sqlite3_step(insert.Get()) != SQLITE_DONE) {
        return Failure(db);
    }
    return {};
}

HistoryResult HistoryStore::NoteBytes(const std::string& uuid, uint32_t bytesWritten) {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    Statement update(db,
                     "UPDATE updates SET bytes_written = ?1 WHERE uuid = ?2 AND outcome = "
                     "'unfinished'");
    if (!update.Prepared()) {
        return Failure(db);
    }
    update.Bind(1, static_cast<int64_t>(bytesWritten));
    update.Bind(2, uuid);
    return sqlite3_step(update.Get()) == SQLITE_DONE ? HistoryResult{} : Failure(db);
}

HistoryResult HistoryStore::Complete(const UpdateRecord& record) {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    std::string sql = "UPDATE updates SET ";
    for (int i = 0; i < kColumnCount; ++i) {
        sql += std::string(i == 0 ? "" : ", ") + kColumnNames[i] + " = ?" + std::to_string(i + 1);
    }
    // The completed record goes out again: the one sent as it began lacks its end.
    sql += ", sent = 0 WHERE uuid = ?32 AND outcome = 'unfinished'";
    Statement update(db, sql);
    if (!update.Prepared()) {
        return Failure(db);
    }
    BindRecord(update, record);
    if (sqlite3_step(update.Get()) != SQLITE_DONE) {
        return Failure(db);
    }
    HistoryResult completed;
    completed.missing = sqlite3_changes(db) == 0;
    return completed;
}

HistoryResult HistoryStore::Read(const HistoryQuery& query, std::vector<UpdateRecord>& records) {
    records.clear();
    return ForEach(query, [&records](const UpdateRecord& record) {
        records.push_back(record);
        return true;
    });
}

HistoryResult HistoryStore::ForEach(const HistoryQuery& query,
                                    const std::function<bool(const UpdateRecord&)>& each) {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    std::string sql =
        "SELECT " + columns_ + " FROM updates" + WhereClause(db, query) + " ORDER BY id DESC";
    // The outcome of a record an older program wrote is known once it is
    // read: the words are compared here, and the limit counted after them.
    if (query.limit && query.outcome.empty()) {
        sql += " LIMIT " + std::to_string(*query.limit);
    }
    Statement select(db, sql);
    if (!select.Prepared()) {
        return Failure(db);
    }
    BindQuery(select, query);
    uint32_t taken = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        const UpdateRecord record = ReadRecord(select);
        if (!query.outcome.empty() && query.outcome != OutcomeWord(record)) {
            continue;
        }
        if (!each(record) || (query.limit && ++taken >= *query.limit)) {
            return {};
        }
    }
    if (step != SQLITE_DONE) {
        return Failure(db);
    }
    return {};
}

HistoryResult HistoryStore::ForEachBrief(const HistoryQuery& query,
                                         const std::function<bool(const UpdateRecord&)>& each) {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    // The columns of a record an older schema lacks stand as NULL.
    const auto column = [db](const char* name) {
        return std::string(HasColumn(db, name) ? name : "NULL");
    };
    const std::string sql = "SELECT " + column("kind") + ", " + column("outcome") + ", " +
                            column("exit_code") +
                            ", result_code, result_text, duration_ms, file_version, host,"
                            " before_serial, after_serial FROM updates" +
                            WhereClause(db, query) + " ORDER BY id DESC";
    Statement select(db, sql);
    if (!select.Prepared()) {
        return Failure(db);
    }
    BindQuery(select, query);
    int step = SQLITE_ROW;
    UpdateRecord record;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        record.kind = static_cast<RecordKind>(select.Integer(0));
        record.finished = select.Text(1) != "unfinished";
        record.result = static_cast<LinkResult>(select.Integer(3));
        record.resultText = select.Text(4);
        record.code = select.IsNull(2)
                          ? CodeOfOlderRecord(record.kind, record.result, record.resultText)
                          : static_cast<int32_t>(select.Integer(2));
        if (!query.outcome.empty() && query.outcome != OutcomeWord(record)) {
            continue;
        }
        record.durationMs = static_cast<uint64_t>(select.Integer(5));
        record.fileVersion = static_cast<uint16_t>(select.Integer(6));
        record.host = select.Text(7);
        record.before.serialNumber = static_cast<uint32_t>(select.Integer(8));
        if (select.IsNull(9)) {
            record.after.reset();
        } else {
            record.after = ControllerSnapshot{};
            record.after->serialNumber = static_cast<uint32_t>(select.Integer(9));
        }
        if (!each(record)) {
            return {};
        }
    }
    if (step != SQLITE_DONE) {
        return Failure(db);
    }
    return {};
}

HistoryResult HistoryStore::Export(const std::string& copy) {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    std::error_code error;
    if (std::filesystem::exists(PathFromUtf8(copy), error)) {
        return {copy + ": " + std::make_error_code(std::errc::file_exists).message()};
    }
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        HistoryResult failed{copy + ": " + Failure(target).error};
        sqlite3_close_v2(target);
        return failed;
    }
    const std::unique_ptr<sqlite3, CloseDatabase> closeTarget(target);
    sqlite3_busy_timeout(target, kBusyTimeoutMs);
    // One step copies every page under one read: the copy is the history as
    // it stood at one moment, whatever is written meanwhile.
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", db, "main");
    if (backup == nullptr) {
        return {copy + ": " + Failure(target).error};
    }
    const int copied = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (copied != SQLITE_DONE) {
        std::filesystem::remove(PathFromUtf8(copy), error);
        return {copy + ": " + sqlite3_errstr(copied)};
    }
    // A single file, readable anywhere (read-only too): no write-ahead log.
    return Execute(target, "PRAGMA journal_mode=DELETE");
}

void HistoryStore::SetBusyTimeout(int ms) {
    if (db_ != nullptr) {
        sqlite3_busy_timeout(db_.get(), ms < 0 ? kBusyTimeoutMs : ms);
    }
}

HistoryResult HistoryStore::TryWrite() {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    if (HistoryResult begun = Execute(db, "BEGIN IMMEDIATE"); !begun.Ok()) {
        return begun;
    }
    return Execute(db, "ROLLBACK");
}

// Opens the history for this one record; the connection is closed when `store` goes out of scope,
// whether or not the record was written.
HistoryResult AppendToHistory(const std::string& path, const UpdateRecord& record) {
    HistoryStore store;
    if (HistoryResult opened = store.Open(path); !opened.Ok()) {
        return opened;
    }
    return store.Append(record);
}

HistoryResult CheckHistoryWritable(const std::string& path) {
    HistoryStore store;
    if (HistoryResult opened = store.Open(path); !opened.Ok()) {
        return opened;
    }
    HistoryResult checked = store.TryWrite();
    if (!checked.Ok()) {
        checked.error = path + ": " + checked.error;
    }
    return checked;
}

HistoryResult HistoryStore::ReadPending(uint32_t limit, std::vector<UpdateRecord>& records) {
    records.clear();
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    const std::string sent = HasColumn(db, "sent") ? " WHERE sent = 0" : "";
    Statement select(db, "SELECT " + columns_ + " FROM updates" + sent + " ORDER BY id LIMIT " +
                             std::to_string(limit));
    if (!select.Prepared()) {
        return Failure(db);
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        records.push_back(ReadRecord(select));
    }
    return step == SQLITE_DONE ? HistoryResult{} : Failure(db);
}

HistoryResult HistoryStore::MarkSent(std::span<const UpdateRecord> records) {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    if (HistoryResult begun = Execute(db, "BEGIN IMMEDIATE"); !begun.Ok()) {
        return begun;
    }
    {
        Statement update(db, "UPDATE updates SET sent = 1 WHERE uuid = ?1 AND outcome = ?2");
        if (!update.Prepared()) {
            const HistoryResult failed = Failure(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return failed;
        }
        for (const UpdateRecord& record : records) {
            update.Bind(1, record.uuid);
            update.Bind(2, std::string(OutcomeWord(record)));
            if (sqlite3_step(update.Get()) != SQLITE_DONE) {
                const HistoryResult failed = Failure(db);
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return failed;
            }
            sqlite3_reset(update.Get());
        }
    }
    return Execute(db, "COMMIT");
}

HistoryResult HistoryStore::CountOutbox(OutboxTally& tally) {
    tally = {};
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    const bool known = HasColumn(db, "sent");
    // The pending ones through their own index; the sent ones are the rest.
    Statement all(db, "SELECT COUNT(*) FROM updates");
    Statement pending(
        db, known ? "SELECT COUNT(*) FROM updates WHERE sent = 0" : "SELECT COUNT(*) FROM updates");
    if (!all.Prepared() || !pending.Prepared() || sqlite3_step(all.Get()) != SQLITE_ROW ||
        sqlite3_step(pending.Get()) != SQLITE_ROW) {
        return Failure(db);
    }
    tally.pending = static_cast<uint64_t>(pending.Integer(0));
    tally.sent = static_cast<uint64_t>(all.Integer(0)) - tally.pending;
    return {};
}
