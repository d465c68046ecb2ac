// An update's record in the history while the update runs: begun at the
// first firmware write, its bytes noted now and then, completed in place at
// the end. The history stays open from the beginning to the end, so that the
// bytes and the end go into the same row. Both front ends keep theirs so.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "device/update_record.h"
#include "history/history_store.h"
#include "texts/texts.h"

class RecordKeeping {
  public:
    // `beginWaitMs`: how long the beginning waits for another program's
    // write, a note of the bytes then not at all and the end the history's
    // usual while (the update is not held back long by a history another
    // program holds); none: the history's usual while for all.
    explicit RecordKeeping(std::string historyPath, std::optional<int> beginWaitMs = std::nullopt);
    RecordKeeping(const RecordKeeping&) = delete;
    RecordKeeping& operator=(const RecordKeeping&) = delete;

    // The record as it begins; one that cannot be begun is written whole at
    // the end.
    void Begin(const UpdateRecord& record);
    void NoteBytes(uint32_t bytesWritten);
    // The record as the update ended: the begun one completed in place, or,
    // when it could not be begun, written whole once more. Once only.
    HistoryResult Complete(const UpdateRecord& record);
    // On another thread, when the program is ended before the update's end:
    // the begun record completed as stopped, with `code` and the text
    // `shown` (its one number: the bytes noted). Nothing once completed.
    void CompleteStopped(int32_t code, LocalizedText shown);

  private:
    std::string path_;
    std::optional<int> beginWaitMs_;
    // The store and the record's state, shared with the stopping thread.
    std::mutex mutex_;
    HistoryStore store_;
    bool begun_ = false;
    bool completed_ = false;
    UpdateRecord begunRecord_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<uint32_t> bytesNoted_ = 0;
};
