#include "cli/record_keeping.h"

#include <utility>

#include "base/text_format.h"
#include "cli/stop_signals.h"
#include "contract/exit_code.h"
#include "texts/language.h"

RecordKeeping::RecordKeeping(std::string historyPath) : path_(std::move(historyPath)) {
    RunOnForcedEnd([this](int signal) { CompleteStopped(signal); });
}

RecordKeeping::~RecordKeeping() {
    RunOnForcedEnd({});
}

RecordKeeper RecordKeeping::Keeper() {
    RecordKeeper keeper;
    keeper.begin = [this](const UpdateRecord& record) { Begin(record); };
    keeper.progress = [this](uint32_t bytesWritten) { NoteBytes(bytesWritten); };
    return keeper;
}

void RecordKeeping::Begin(const UpdateRecord& record) {
    const std::lock_guard lock(mutex_);
    begunRecord_ = record;
    start_ = std::chrono::steady_clock::now();
    // The history stays open to the end: the bytes and the end go into the same row.
    HistoryResult r = store_.Open(path_);
    if (r.Ok()) {
        r = store_.Append(record);
    }
    begun_ = r.Ok();
}

void RecordKeeping::NoteBytes(uint32_t bytesWritten) {
    bytesNoted_ = bytesWritten;
    const std::lock_guard lock(mutex_);
    if (begun_ && !completed_) {
        store_.NoteBytes(begunRecord_.uuid, bytesWritten);
    }
}

HistoryResult RecordKeeping::Complete(const UpdateRecord& record) {
    const std::lock_guard lock(mutex_);
    if (completed_) {
        return {};
    }
    completed_ = true;
    const HistoryResult r = begun_ ? store_.Complete(record) : AppendToHistory(path_, record);
    // Closed now: the last program to close the history folds its log in.
    store_ = HistoryStore();
    return r;
}

void RecordKeeping::CompleteStopped(int signal) {
    const std::lock_guard lock(mutex_);
    if (!begun_ || completed_) {
        return;
    }
    completed_ = true;
    UpdateRecord record = begunRecord_;
    record.finished = true;
    record.ended = FormatUtcTime(NowEpochMs());
    record.durationMs = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - start_)
                                                  .count());
    record.bytesWritten = bytesNoted_;
    record.result = LinkResult::kStopped;
    // The first signal asked for the stop; the second ended the program.
    record.code =
        static_cast<int32_t>(ExitCodeForStopSignal(StopSignal() != 0 ? StopSignal() : signal));
    record.resultText = LinkResultTextFor(LinkResult::kStopped, kLanguageEnglish);
    record.shownText = FormatText(SelectText(kTextCliInterrupted), record.bytesWritten);
    store_.Complete(record);
    store_ = HistoryStore();
}
