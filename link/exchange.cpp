#include "link/exchange.h"

#include <chrono>
#include <thread>

#include "link/bridge.h"
#include "link/clock.h"
#include "link/exchange_log.h"
#include "link/hid_binding.h"
#include "link/hid_device.h"
#include "link/link_state.h"
#include "link/stop_request.h"
#include "ui/shell.h"

namespace {

constexpr uint32_t kAnswerDeadlineMs = 1000;
constexpr uint64_t kFirmwareWritePauseUs = 20000;
// While the controller is silent the window still gets its paint and timer
// events this often.
constexpr uint32_t kPaintPeriodMs = 50;

// What is left of the pause after the end of the last exchange of any
// command: the controller needs the pause between the end of whatever went
// before and a firmware write; the program's own work in between (progress,
// painting) counts towards it.
uint64_t FirmwareWritePauseLeftUs() {
    const LinkState& link = LinkRunState();
    if (!link.exchangeEnded) {
        return kFirmwareWritePauseUs;
    }
    const uint64_t since = MonotonicMicroseconds() - link.exchangeEndUs;
    return since >= kFirmwareWritePauseUs ? 0 : kFirmwareWritePauseUs - since;
}

// The window's events run for the whole milliseconds of the pause; the last
// fraction of a millisecond is slept, so the pause is never cut short.
void PauseBeforeFirmwareWrite() {
    uint64_t left = FirmwareWritePauseLeftUs();
    if (left >= 1000) {
        PumpWait(static_cast<uint32_t>(left / 1000));
        left = FirmwareWritePauseLeftUs();
    }
    while (left > 0 && left < 1000) {
        std::this_thread::sleep_for(std::chrono::microseconds(left));
        left = FirmwareWritePauseLeftUs();
    }
}

void CompleteRequest(LinkReport& report) {
    report[kReportIdByte] = kReportId;
    report[kChecksumByte] = ReportChecksum(report);
}

bool AnswerIsSound(const LinkReport& answer) {
    return answer[kLengthByte] <= kLinkDataSize && ReportChecksum(answer) == answer[kChecksumByte];
}

// A transfer failed: when hidapi reported it (-1), its text goes to the
// exchange log; then the bridge is closed so that the next exchange searches
// for it again.
LinkResult FailTransfer(int transferred) {
    if (transferred < 0) {
        LogHidError(HidErrorText());
    }
    CloseBridge();
    return LinkResult::kCommError;
}

}  // namespace

bool LinkBusy() {
    return LinkRunState().busy;
}

bool WaitLinkFree() {
    // One thread: a busy link here means we run inside the running exchange
    // (an event dispatched while it pumps). That exchange goes on only after
    // we return, so waiting would never end.
    return !LinkRunState().busy;
}

LinkResult SendReport(LinkReport& report) {
    const LinkResult opened = OpenBridge();
    if (opened != LinkResult::kOk) {
        return opened;
    }
    const int sent = BoundHid().sendFeatureReport(LinkHandle(), report.data(), report.size());
    if (sent != static_cast<int>(kLinkReportSize)) {
        return FailTransfer(sent);
    }
    return LinkResult::kOk;
}

LinkResult PollReport(LinkReport& report) {
    const LinkResult opened = OpenBridge();
    if (opened != LinkResult::kOk) {
        return opened;
    }
    // Read into a clean buffer and take it only when the whole report came,
    // so that an answer never mixes bytes of two polls.
    LinkReport answer{};
    answer[kReportIdByte] = report[kReportIdByte];
    const int read = BoundHid().getFeatureReport(LinkHandle(), answer.data(), answer.size());
    if (read != static_cast<int>(kLinkReportSize)) {
        return FailTransfer(read);
    }
    report = answer;
    if (report[kReportIdByte] != kReportId) {
        CloseBridge();
        return LinkResult::kCommError;
    }
    return LinkResult::kOk;
}

bool DecodeStatus(const LinkReport& answer, LinkResult& code) {
    switch (answer[kCommandByte]) {
        case kStatusSuccess:
            code = LinkResult::kOk;
            return true;
        case kStatusBadParameters:
            code = LinkResult::kBadParameters;
            return true;
        case kStatusFailed:
            code = LinkResult::kFailedResult;
            return true;
        default:
            return false;
    }
}

ExchangeResult ExchangeReport(LinkReport& report, ExchangeKind kind) {
    if (!WaitLinkFree()) {
        // Nested inside the running exchange: start no second one.
        return {LinkResult::kCommError};
    }
    LinkState& link = LinkRunState();
    link.busy = true;
    CompleteRequest(report);
    // A firmware write's failures after delivery are forgiven: the controller
    // may be busy writing its flash or restarting.
    const bool forgiving = kind == ExchangeKind::kFirmwareWrite;
    if (forgiving) {
        PauseBeforeFirmwareWrite();
        // A stop asked for before or during the pause holds this write back
        // whole: the controller gets no part of it.
        if (FirmwareStopRequested()) {
            link.busy = false;
            return {LinkResult::kStopped};
        }
    }
    LogExchange(kDirectionSent, report);

    LinkResult result = SendReport(report);
    const bool delivered = result == LinkResult::kOk;
    if (delivered) {
        report.fill(0);
        const uint32_t start = TickCount();
        uint32_t lastPaint = start;
        for (;;) {
            report[kReportIdByte] = kReportId;
            result = PollReport(report);
            if (result != LinkResult::kOk) {
                CurrentShell().ProcessPendingEvents();
                break;
            }
            if (report[kCommandByte] == 0) {
                // Nothing yet: poll again at once until the deadline.
                const uint32_t now = TickCount();
                if (static_cast<uint32_t>(now - start) >= kAnswerDeadlineMs) {
                    result = LinkResult::kTimeout;
                    break;
                }
                if (static_cast<uint32_t>(now - lastPaint) >= kPaintPeriodMs) {
                    // The window keeps painting; user input waits for the end
                    // of the exchange.
                    CurrentShell().ProcessPaintAndTimerEvents();
                    lastPaint = TickCount();
                }
                continue;
            }
            LogExchange(kDirectionReceived, report);
            result = AnswerIsSound(report) ? LinkResult::kOk : LinkResult::kCommError;
            break;
        }
    }
    link.exchangeEnded = true;
    link.exchangeEndUs = MonotonicMicroseconds();
    link.busy = false;

    // Forgive only what went wrong after the request reached the bridge: a
    // firmware write that never left the host must not pass for written.
    if (forgiving && delivered && result != LinkResult::kOk) {
        report[kCommandByte] = kStatusSuccess;
        if (CurrentShell().ExchangeLogOn()) {
            LogLine("Correct error");
        }
        return {LinkResult::kOk, result};
    }
    return {result};
}
