/*
 * Carries one update's record from its beginning to its end through a single open store. The
 * updating thread and a stopping thread may both try to end it; the mutex and completed_ let only
 * the first do so. Nothing resets completed_, so each update needs its own object.
 */
#include "history/record_keeping.h"

#include <utility>

#include "base/text_format.h"
#include "texts/language.h"

RecordKeeping::RecordKeeping(std::string historyPath, std::optional<int> beginWaitMs)
    : path_(std::move(historyPath)), beginWaitMs_(beginWaitMs) {}

void RecordKeeping::Begin(const UpdateRecord& record) {
    const std::lock_guard lock(mutex_);
    begunRecord_ = record;
    start_ = std::chrono::steady_clock::now();
    HistoryResult r = store_.Open(path_);
    if (r.Ok()) {
        if (beginWaitMs_) {
            store_.SetBusyTimeout(*beginWaitMs_);
        }
        r = store_.Append(record);
        if (beginWaitMs_) {
            // A note of the bytes never holds the image back.
            store_.SetBusyTimeout(0);
        }
    }
    begun_ = r.Ok();
}

void RecordKeeping::NoteBytes(uint32_t bytesWritten) {
    // Set before the lock and even when no record was begun, hence atomic: the stopping thread may
    // read it at the same time.
    bytesNoted_ = bytesWritten;
    const std::lock_guard lock(mutex_);
    if (begun_ && !completed_) {
        store_.NoteBytes(begunRecord_.uuid, bytesWritten);
    }
}

HistoryResult RecordKeeping::Complete(const UpdateRecord& record) {
    const std::lock_guard lock(mutex_);
    if (completed_) {
        // Also reached after CompleteStopped: the stopped record stands, and the caller sees
        // success though nothing was written here.
        return {};
    }
    completed_ = true;
    // The end waits the history's usual while, whatever the beginning did.
    store_.SetBusyTimeout(-1);
    const HistoryResult r = begun_ ? store_.Complete(record) : AppendToHistory(path_, record);
    // Closed now: the last program to close the history folds its log in.
    store_ = HistoryStore();
    return r;
}

void RecordKeeping::CompleteStopped(int32_t code, LocalizedText shown) {
    const std::lock_guard lock(mutex_);
    if (!begun_ || completed_) {
        return;
    }
    completed_ = true;
    UpdateRecord record = begunRecord_;
    record.finished = true;
    // The end is wall-clock time, but the duration comes from the steady clock, so setting the
    // system clock mid-update cannot distort it.
    record.ended = FormatUtcTime(NowEpochMs());
    record.durationMs = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - start_)
                                                  .count());
    record.bytesWritten = bytesNoted_;
    record.result = LinkResult::kStopped;
    record.code = code;
    record.resultText = LinkResultTextFor(LinkResult::kStopped, kLanguageEnglish);
    // Uses the count copied into the record, not bytesNoted_ again, so text and column agree.
    record.shownText = FormatText(SelectText(shown), record.bytesWritten);
    store_.Complete(record);
    store_ = HistoryStore();
}
