#include "history/history_store.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

namespace {

// Long enough for another program's record to be written meanwhile, many
// times over.
constexpr int kBusyTimeoutMs = 10000;
// Between two tries of the set-up of a history another program sets up too.
constexpr auto kSetUpRetryPause = std::chrono::milliseconds(5);
// 2: the record's kind (an update, or a controller skipped or not updated).
constexpr int kSchemaVersion = 2;

// The columns of a record, in the order of the insert's parameters and of
// the select's results.
constexpr std::string_view kColumns =
    "started, ended, duration_ms, host, user, program_version, bridge_path, bridge_serial, "
    "before_name, before_serial, before_app_version, before_boot_version, before_application, "
    "after_name, after_serial, after_app_version, after_boot_version, after_application, "
    "file_name, file_path, file_size, file_sha256, file_version, product_code, type_code, "
    "bytes_written, forgiven_writes, result_code, result_text, shown_text, kind";
constexpr int kColumnCount = 31;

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
    " kind INTEGER NOT NULL DEFAULT 0);"
    // A line asks for one controller's updates, or those since a date.
    "CREATE INDEX IF NOT EXISTS updates_by_serial ON updates(before_serial);"
    "CREATE INDEX IF NOT EXISTS updates_by_start ON updates(started);";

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
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void Bind(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    void BindNull(int index) { sqlite3_bind_null(statement_, index); }

    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(statement_, column);
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

HistoryResult Failure(sqlite3* db) {
    return {db != nullptr ? sqlite3_errmsg(db) : "out of memory"};
}

HistoryResult Execute(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Failure(db);
    }
    return {};
}

// "offset:code" pairs, comma-separated, as the column keeps them.
std::string FormatForgiven(const std::vector<ForgivenWrite>& writes) {
    std::string text;
    for (const ForgivenWrite& write : writes) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(write.offset) + ':' +
                std::to_string(static_cast<int32_t>(write.failure));
    }
    return text;
}

std::vector<ForgivenWrite> ParseForgiven(std::string_view text) {
    std::vector<ForgivenWrite> writes;
    while (!text.empty()) {
        const std::string_view item = text.substr(0, text.find(','));
        text.remove_prefix(std::min(text.size(), item.size() + 1));
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        unsigned offset = 0;
        int32_t code = 0;
        std::from_chars(item.data(), item.data() + colon, offset);
        std::from_chars(item.data() + colon + 1, item.data() + item.size(), code);
        writes.push_back({static_cast<uint16_t>(offset), static_cast<LinkResult>(code)});
    }
    return writes;
}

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
    record.forgivenWrites = ParseForgiven(select.Text(26));
    record.result = static_cast<LinkResult>(select.Integer(27));
    record.resultText = select.Text(28);
    record.shownText = select.Text(29);
    record.kind = static_cast<RecordKind>(select.Integer(30));
    return record;
}

bool HasColumn(sqlite3* db, const char* column) {
    Statement select(db, std::string("SELECT COUNT(*) FROM pragma_table_info('updates') WHERE "
                                     "name = '") +
                             column + "'");
    return select.Prepared() && sqlite3_step(select.Get()) == SQLITE_ROW && select.Integer(0) > 0;
}

HistoryResult UpgradeSchema(sqlite3* db) {
    if (HistoryResult r = Execute(db, "BEGIN IMMEDIATE"); !r.Ok()) {
        return r;
    }
    if (HistoryResult r = Execute(db, kCreateSchema); !r.Ok()) {
        return r;
    }
    // Tables of schema 1: every record in them is an update.
    if (!HasColumn(db, "kind")) {
        if (HistoryResult r =
                Execute(db, "ALTER TABLE updates ADD COLUMN kind INTEGER NOT NULL DEFAULT 0");
            !r.Ok()) {
            return r;
        }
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
    // program's tables lack; a second one waits for the first to finish,
    // then finds them. An older program that opens the file afterwards puts
    // its own version number back and keeps writing its columns; the added
    // ones take their defaults, and the next newer program finds them there.
    if (HistoryResult r = UpgradeSchema(db); !r.Ok()) {
        held = HeldByAnother(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
    }
    return {};
}

}  // namespace

HistoryResult HistoryStore::Open(const std::string& path) {
    db_.reset();
    if (path.empty()) {
        return {"no place for the history (HOME is not set)"};
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            return {folder.string() + ": " + error.message()};
        }
    }
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(db);
    if (opened != SQLITE_OK) {
        HistoryResult failed = Failure(db);
        failed.error = path + ": " + failed.error;
        db_.reset();
        return failed;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The last program to close would otherwise copy the log into the
    // database and sync it at every update; the log is taken over in the
    // background of later commits (every 1000 pages) instead.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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
            return {};
        }
        if (!held || std::chrono::steady_clock::now() >= deadline) {
            db_.reset();
            return {path + ": " + r.error};
        }
        std::this_thread::sleep_for(kSetUpRetryPause);
    }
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
    if (HistoryResult begun = Execute(db, "BEGIN IMMEDIATE"); !begun.Ok()) {
        return begun;
    }
    for (const UpdateRecord& record : records) {
        if (HistoryResult r = Insert(record); !r.Ok()) {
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
    return {};
}

HistoryResult HistoryStore::Insert(const UpdateRecord& record) {
    sqlite3* db = db_.get();
    std::string sql = "INSERT INTO updates (" + std::string(kColumns) + ") VALUES (?";
    for (int i = 1; i < kColumnCount; ++i) {
        sql += ",?";
    }
    sql += ")";
    Statement insert(db, sql);
    if (!insert.Prepared()) {
        return Failure(db);
    }
    insert.Bind(1, record.started);
    insert.Bind(2, record.ended);
    insert.Bind(3, static_cast<int64_t>(record.durationMs));
    insert.Bind(4, record.host);
    insert.Bind(5, record.user);
    insert.Bind(6, record.programVersion);
    insert.Bind(7, record.bridge.path);
    insert.Bind(8, record.bridge.serialNumber);
    BindSnapshot(insert, 9, record.before);
    if (record.after) {
        BindSnapshot(insert, 14, *record.after);
    } else {
        for (int i = 14; i < 19; ++i) {
            insert.BindNull(i);
        }
    }
    insert.Bind(19, record.fileName);
    insert.Bind(20, record.filePath);
    insert.Bind(21, static_cast<int64_t>(record.fileSize));
    insert.Bind(22, record.fileSha256);
    insert.Bind(23, static_cast<int64_t>(record.fileVersion));
    insert.Bind(24, static_cast<int64_t>(record.productCode));
    insert.Bind(25, static_cast<int64_t>(record.typeCode));
    insert.Bind(26, static_cast<int64_t>(record.bytesWritten));
    insert.Bind(27, FormatForgiven(record.forgivenWrites));
    insert.Bind(28, static_cast<int64_t>(record.result));
    insert.Bind(29, record.resultText);
    insert.Bind(30, record.shownText);
    insert.Bind(31, static_cast<int64_t>(record.kind));
    if (sqlite3_step(insert.Get()) != SQLITE_DONE) {
        return Failure(db);
    }
    return {};
}

HistoryResult HistoryStore::Read(const HistoryQuery& query, std::vector<UpdateRecord>& records) {
    records.clear();
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    std::string sql = "SELECT " + std::string(kColumns) + " FROM updates";
    std::string where;
    if (query.serialNumber) {
        where += " before_serial = ?1";
    }
    if (!query.since.empty()) {
        where += where.empty() ? " started >= ?2" : " AND started >= ?2";
    }
    if (!where.empty()) {
        sql += " WHERE" + where;
    }
    sql += " ORDER BY id DESC";
    if (query.limit) {
        sql += " LIMIT ?3";
    }
    Statement select(db, sql);
    if (!select.Prepared()) {
        return Failure(db);
    }
    if (query.serialNumber) {
        select.Bind(1, static_cast<int64_t>(*query.serialNumber));
    }
    if (!query.since.empty()) {
        select.Bind(2, query.since);
    }
    if (query.limit) {
        select.Bind(3, static_cast<int64_t>(*query.limit));
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        records.push_back(ReadRecord(select));
    }
    if (step != SQLITE_DONE) {
        return Failure(db);
    }
    return {};
}

HistoryResult AppendToHistory(const std::string& path, const UpdateRecord& record) {
    HistoryStore store;
    if (HistoryResult opened = store.Open(path); !opened.Ok()) {
        return opened;
    }
    return store.Append(record);
}

HistoryResult HistoryStore::CheckWritable() {
    sqlite3* db = db_.get();
    if (db == nullptr) {
        return {"the history is not open"};
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        return {"attempt to write a readonly database"};
    }
    if (HistoryResult begun = Execute(db, "BEGIN IMMEDIATE"); !begun.Ok()) {
        return begun;
    }
    return Execute(db, "ROLLBACK");
}

HistoryResult CheckHistoryWritable(const std::string& path) {
    HistoryStore store;
    if (HistoryResult opened = store.Open(path); !opened.Ok()) {
        return opened;
    }
    HistoryResult checked = store.CheckWritable();
    if (!checked.Ok()) {
        checked.error = path + ": " + checked.error;
    }
    return checked;
}
