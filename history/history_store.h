// The update history: every update's record in one SQLite database, written
// by several programs at once (write-ahead log, a busy timeout), read by the
// history command and the window's list.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/update_record.h"

// The outbox's tally (see history/history_outbox.h).
struct OutboxTally {
    uint64_t sent = 0;
    uint64_t pending = 0;  // not sent yet: new, or completed since it was sent
};

// Which records a reading takes, newest first.
struct HistoryQuery {
    std::optional<uint32_t> serialNumber;  // the controller's, before or after the update
    std::string since;                     // UTC ISO 8601 prefix; empty: any time
    std::optional<uint32_t> limit;         // the newest this many
    std::string outcome{};                 // OutcomeWord's; empty: any
    std::string host{};                    // empty: any
    std::string sha256{};                  // the file's, lower-case hex; empty: any
    std::string station{};                 // empty: any
    bool pendingOnly = false;              // only the records not sent to the line's server
};

// How a step with the database went: empty `error` is success.
struct HistoryResult {
    std::string error;
    // Reading: there is no history at the place (nothing was created).
    bool missing = false;
    bool Ok() const { return error.empty(); }
};

class HistoryStore {
  public:
    // Opens (and creates, with its folder) the database at `path`.
    HistoryResult Open(const std::string& path);
    // Opens the database at `path` to read it, never creating it; a history
    // in a folder, or a file, that this user cannot write is read as it is.
    HistoryResult OpenForReading(const std::string& path);
    HistoryResult Append(const UpdateRecord& record);
    // All of `records` in one transaction: all or none.
    HistoryResult AppendAll(std::span<const UpdateRecord> records);
    // The bytes written so far into the unfinished record `uuid`: one short
    // statement, cheap enough to run every few chunks.
    HistoryResult NoteBytes(const std::string& uuid, uint32_t bytesWritten);
    // The record of the same UUID, written before as it began, completed in
    // place; only an unfinished one is (whoever completes it first wins).
    // `missing` when there was none unfinished.
    HistoryResult Complete(const UpdateRecord& record);
    HistoryResult Read(const HistoryQuery& query, std::vector<UpdateRecord>& records);
    // Each record `query` takes, newest first, one at a time (the memory
    // stays the same however many there are); `each` returns false to stop.
    HistoryResult ForEach(const HistoryQuery& query,
                          const std::function<bool(const UpdateRecord&)>& each);
    // The same with only what a summary weighs filled in: the kind, whether
    // finished, the code, the duration, the file's version, the host, the
    // controller's serial before and after, the result's text. Quicker.
    HistoryResult ForEachBrief(const HistoryQuery& query,
                               const std::function<bool(const UpdateRecord&)>& each);
    // A consistent copy of the whole history into the new single file `copy`
    // (SQLite's backup API), while other programs go on writing.
    HistoryResult Export(const std::string& copy);
    // Whether this program may write now: a write begun and taken back.
    HistoryResult TryWrite();
    // How long a write waits for another program's (the default: long
    // enough for any record to be written meanwhile, many times over).
    // Negative: the default again.
    void SetBusyTimeout(int ms);

    // The outbox. The records not sent to the line's server yet, oldest
    // first, at most `limit` of them.
    HistoryResult ReadPending(uint32_t limit, std::vector<UpdateRecord>& records);
    // `records` sent, all in one transaction; each only as it was read (by
    // its UUID and outcome): one completed meanwhile stays pending.
    HistoryResult MarkSent(std::span<const UpdateRecord> records);
    // How many records were sent and how many are pending.
    HistoryResult CountOutbox(OutboxTally& tally);

  private:
    HistoryResult Insert(const UpdateRecord& record);
    // Opens `name` (a path, or a file URI of `path`) with `flags` as the
    // store's database, waiting on a busy one; a failure names `path`.
    HistoryResult Connect(const std::string& name, int flags, const std::string& path);

    struct CloseDatabase {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, CloseDatabase> db_;
    // The select's columns: those of an older schema that a history read as
    // it is lacks stand as NULL.
    std::string columns_;
};

// Opens (or creates) the database at `path` and checks that records can be
// written, then closes it.
HistoryResult CheckHistoryWritable(const std::string& path);
// Opens the database at `path`, appends `record` and closes it again.
HistoryResult AppendToHistory(const std::string& path, const UpdateRecord& record);
