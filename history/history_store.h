// The update history: every update's record in one SQLite database, written
// by several programs at once (write-ahead log, a busy timeout), read by the
// history command and the window's list.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/update_record.h"

// Which records a reading takes, newest first.
struct HistoryQuery {
    std::optional<uint32_t> serialNumber;  // the controller's, before the update
    std::string since;                     // UTC ISO 8601 prefix; empty: any time
    std::optional<uint32_t> limit;         // the newest this many
};

// How a step with the database went: empty `error` is success.
struct HistoryResult {
    std::string error;
    bool Ok() const { return error.empty(); }
};

class HistoryStore {
  public:
    // Opens (and creates, with its folder) the database at `path`.
    HistoryResult Open(const std::string& path);
    HistoryResult Append(const UpdateRecord& record);
    // All of `records` in one transaction: all or none.
    HistoryResult AppendAll(std::span<const UpdateRecord> records);
    HistoryResult Read(const HistoryQuery& query, std::vector<UpdateRecord>& records);
    // Whether records can be written now: the database is not read-only and
    // its write lock can be taken (and is let go at once).
    HistoryResult CheckWritable();

  private:
    HistoryResult Insert(const UpdateRecord& record);

    struct CloseDatabase {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, CloseDatabase> db_;
};

// Opens (or creates) the database at `path` and checks that records can be
// written, then closes it.
HistoryResult CheckHistoryWritable(const std::string& path);
// Opens the database at `path`, appends `record` and closes it again.
HistoryResult AppendToHistory(const std::string& path, const UpdateRecord& record);
