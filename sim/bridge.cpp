/*
 * Plays the host's side of one bridge: Send takes a request report and settles its outcome, and
 * Poll later hands out the single answer that was held. For each valid request a queued raw answer
 * is tried first, then an injected fault, then plain handling by the controller. Time is passed in
 * by the caller, and valid calls bring the controller up to `now` before anything else depends on
 * it. Unplugging drops the held answer and begins a new generation.
 */
#include "sim/bridge.h"

#include <algorithm>

#include "sim/sim_control.h"

namespace sim {

namespace {

// What a short transfer moves: a part of the report.
constexpr int kShortTransfer = static_cast<int>(kReportSize / 2);

}  // namespace

// Repeating the current state changes nothing, so a second unplug does not count another
// generation. The count rises on the way out, which makes old handles dead even before the bridge
// is back.
void Bridge::SetPlugged(bool plugged) {
    if (plugged == plugged_) {
        return;
    }
    plugged_ = plugged;
    if (!plugged) {
        ++generation;
        answerKind_ = AnswerKind::None;
    }
}

void Bridge::PlugInAt(TimePoint at) {
    SetPlugged(false);
    plugInPending_ = true;
    plugInAt_ = at;
}

void Bridge::PlugInWhenDue(TimePoint now) {
    if (plugInPending_ && now >= plugInAt_) {
        plugInPending_ = false;
        SetPlugged(true);
    }
}

// Both delays must run out. With 2 polls and 50 ms, the first two polls come back empty, and so
// does the third if it comes within 50 ms of the send.
void Bridge::SetAnswerDelay(unsigned emptyPolls, unsigned ms) {
    delayPolls_ = emptyPolls;
    delayMs_ = ms;
}

void Bridge::QueueRawAnswer(uint8_t commandByte, const Report& report) {
    rawAnswers_.emplace_back(commandByte, report);
}

void Bridge::UnplugAfterChunks(int n) {
    unplugAfter_ = n > 0 ? n : 0;
    // The controller's count never restarts here, so progress is measured from this mark: armed at
    // 10 with n = 3, the bridge goes at 13.
    chunksAtArm_ = controller.StoredChunks();
}

void Bridge::ClearFaults() {
    faults.Clear();
    rawAnswers_.clear();
    unplugAfter_ = 0;
    controller.SetStartVersionFault(std::nullopt);
}

int Bridge::Send(const unsigned char* data, std::size_t length, TimePoint now) {
    if (data == nullptr || length != kReportSize || data[0] != kReportId) {
        return -1;
    }
    Report request{};
    std::copy_n(data, kReportSize, request.begin());
    // A new request replaces whatever answer was still waiting.
    answerKind_ = AnswerKind::None;
    controller.Advance(now);

    const uint8_t requestByte = request[kCommandAt];
    Report raw{};
    if (TakeRawAnswer(requestByte, raw)) {
        HoldAnswer(AnswerKind::Report, raw, now);
        return static_cast<int>(kReportSize);
    }
    const int fault = faults.Pick(requestByte);
    switch (fault) {
        case SIM_FAULT_NONE: {
            const std::optional<Report> answer = controller.Handle(request, now);
            if (answer) {
                HoldAnswer(AnswerKind::Report, *answer, now);
            }
            // Must follow HoldAnswer: if this was the last chunk, the unplug has to clear the
            // answer just stored.
            UnplugWhenChunksDone();
            break;
        }
        case SIM_FAULT_SEND_FAILS:
            return -1;
        case SIM_FAULT_SHORT_SEND:
            return kShortTransfer;
        case SIM_FAULT_NO_ANSWER:
            break;
        // Unlike SIM_FAULT_NO_ANSWER, the controller really does the work here; the host just
        // never sees the result.
        case SIM_FAULT_LOST_ANSWER:
            controller.Handle(request, now);
            UnplugWhenChunksDone();
            break;
        case SIM_FAULT_POLL_FAILS:
            HoldAnswer(AnswerKind::PollFailure, CarryOut(request, now), now);
            break;
        case SIM_FAULT_SHORT_POLL:
            HoldAnswer(AnswerKind::ShortPoll, CarryOut(request, now), now);
            break;
        case SIM_FAULT_BAD_CHECKSUM:
        case SIM_FAULT_LENGTH_33:
        case SIM_FAULT_BAD_REPORT_ID:
            // The answer is damaged on its way back: the controller did the work.
            HoldAnswer(AnswerKind::Report, FaultyAnswer(fault, request, CarryOut(request, now)),
                       now);
            break;
        default:
            // Wrong offset, wrong command, statuses: the controller answers
            // something else instead of doing the work.
            HoldAnswer(AnswerKind::Report,
                       FaultyAnswer(fault, request, controller.AnswerShape(request)), now);
            break;
    }
    return static_cast<int>(kReportSize);
}

PollOutcome Bridge::Poll(unsigned char* buffer, std::size_t length, TimePoint now) {
    if (buffer == nullptr || length < kReportSize || buffer[0] != kReportId) {
        return {-1, false};
    }
    controller.Advance(now);
    const bool ready =
        answerKind_ != AnswerKind::None && answerPollsLeft_ == 0 && now >= answerReadyAt_;
    if (!ready) {
        // Empty polls are counted down even while the time delay still runs, so the two delays
        // overlap instead of adding up.
        if (answerKind_ != AnswerKind::None && answerPollsLeft_ > 0) {
            --answerPollsLeft_;
        }
        const Report empty = EmptyAnswer();
        std::copy(empty.begin(), empty.end(), buffer);
        return {static_cast<int>(kReportSize), true};
    }
    const AnswerKind kind = answerKind_;
    // Cleared before the outcome is chosen, so a failing or short poll uses the answer up as well.
    answerKind_ = AnswerKind::None;
    if (kind == AnswerKind::PollFailure) {
        return {-1, false};
    }
    std::copy(answer_.begin(), answer_.end(), buffer);
    return {kind == AnswerKind::ShortPoll ? kShortTransfer : static_cast<int>(kReportSize), false};
}

Report Bridge::CarryOut(const Report& request, TimePoint now) {
    const std::optional<Report> answer = controller.Handle(request, now);
    UnplugWhenChunksDone();
    return answer ? *answer : controller.AnswerShape(request);
}

void Bridge::HoldAnswer(AnswerKind kind, const Report& report, TimePoint now) {
    answerKind_ = kind;
    answer_ = report;
    answerReadyAt_ = now + std::chrono::milliseconds(delayMs_);
    answerPollsLeft_ = delayPolls_;
}

bool Bridge::TakeRawAnswer(uint8_t requestByte, Report& report) {
    const auto match =
        std::find_if(rawAnswers_.begin(), rawAnswers_.end(), [requestByte](const auto& entry) {
            // An entry queued for command byte 0 fits whatever request comes next, and the
            // earliest fitting entry wins.
            return entry.first == 0 || entry.first == requestByte;
        });
    if (match == rawAnswers_.end()) {
        return false;
    }
    report = match->second;
    rawAnswers_.erase(match);
    return true;
}

void Bridge::UnplugWhenChunksDone() {
    if (unplugAfter_ > 0 &&
        controller.StoredChunks() - chunksAtArm_ >= static_cast<unsigned>(unplugAfter_)) {
        // Disarmed first, so one arming pulls the bridge once.
        unplugAfter_ = 0;
        // The answer to the last chunk goes down with the bridge.
        SetPlugged(false);
    }
}

}  // namespace sim
