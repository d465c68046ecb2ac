// The command line's update in the history: its record begun at the first
// firmware write, its bytes noted now and then, completed at the end, and
// completed too when a second Ctrl+C ends the program before its end.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "device/update.h"
#include "history/history_store.h"

class RecordKeeping {
  public:
    explicit RecordKeeping(std::string historyPath);
    // Stops completing the record on a forced end.
    ~RecordKeeping();
    RecordKeeping(const RecordKeeping&) = delete;
    RecordKeeping& operator=(const RecordKeeping&) = delete;

    // For the update's request: begin and progress (the end is Complete's).
    RecordKeeper Keeper();
    // The record as the update ended: the begun one completed in place, or,
    // when it could not be begun, written whole once more.
    HistoryResult Complete(const UpdateRecord& record);

  private:
    void Begin(const UpdateRecord& record);
    void NoteBytes(uint32_t bytesWritten);
    // On the forced end's thread: the begun record, stopped by `signal`.
    void CompleteStopped(int signal);

    std::string path_;
    // The store and the record's state, shared with the forced end's thread.
    std::mutex mutex_;
    HistoryStore store_;
    bool begun_ = false;
    bool completed_ = false;
    UpdateRecord begunRecord_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<uint32_t> bytesNoted_ = 0;
};
