#include "link/exchange.h"

#include <chrono>
#include <thread>

#include "link/bridge.h"
#include "link/clock.h"
#include "link/exchange_log.h"
#include "link/hid_binding.h"
#include "link/link_internal.h"
#include "link/stop_request.h"
#include "settings/shell.h"

namespace {

// The firmware write: its failures after delivery are forgiven (the
// controller may be busy writing its flash or restarting).
constexpr uint8_t kForgivingCommand = 0x82;
constexpr uint32_t kAnswerDeadlineMs = 1000;
constexpr uint64_t kFirmwareWritePauseUs = 20000;
// While the controller is silent the window still gets its paint and timer
// events this often.
constexpr uint32_t kPaintPeriodMs = 50;

bool linkBusy = false;
// When the last exchange of any command ended. The controller needs the
// pause between the end of whatever went before and a firmware write; the
// program's own work in between (progress, painting) counts towards it.
bool exchangeEnded = false;
uint64_t exchangeEndUs = 0;

uint64_t FirmwareWritePauseLeftUs() {
    if (!exchangeEnded) {
        return kFirmwareWritePauseUs;
    }
    const uint64_t since = MonotonicMicroseconds() - exchangeEndUs;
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

LinkResult lastForgiven = kLinkOk;

void CompleteRequest(LinkReport& report) {
    report[kReportIdByte] = kReportId;
    report[kChecksumByte] = LinkChecksum(0, report.data() + 1, kLinkReportSize - 2);
}

bool AnswerIsSound(const LinkReport& answer) {
    return answer[kLengthByte] <= kLinkDataSize &&
           LinkChecksum(0, answer.data() + 1, kLinkReportSize - 2) == answer[kChecksumByte];
}

}  // namespace

bool LinkBusy() {
    return linkBusy;
}

LinkResult LastForgivenResult() {
    return lastForgiven;
}

bool WaitLinkFree() {
    // One thread: a busy link here means we run inside the running exchange
    // (an event dispatched while it pumps). That exchange goes on only after
    // we return, so waiting would never end.
    return !linkBusy;
}

LinkResult SendReport(LinkReport& report) {
    const LinkResult opened = OpenBridge();
    if (opened != kLinkOk) {
        return opened;
    }
    const int sent = BoundHid().sendFeatureReport(LinkHandle(), report.data(), report.size());
    if (sent != static_cast<int>(kLinkReportSize)) {
        CloseBridge();
        return kLinkCommError;
    }
    return kLinkOk;
}

LinkResult PollReport(LinkReport& report) {
    const LinkResult opened = OpenBridge();
    if (opened != kLinkOk) {
        return opened;
    }
    // Read into a clean buffer and take it only when the whole report came,
    // so that an answer never mixes bytes of two polls.
    LinkReport answer{};
    answer[kReportIdByte] = report[kReportIdByte];
    const int read = BoundHid().getFeatureReport(LinkHandle(), answer.data(), answer.size());
    if (read != static_cast<int>(kLinkReportSize)) {
        CloseBridge();
        return kLinkCommError;
    }
    report = answer;
    if (report[kReportIdByte] != kReportId) {
        CloseBridge();
        return kLinkCommError;
    }
    return kLinkOk;
}

bool DecodeStatus(const LinkReport& answer, LinkResult& code) {
    switch (answer[kCommandByte]) {
        case kStatusSuccess:
            code = kLinkOk;
            return true;
        case kStatusBadParameters:
            code = kLinkBadParameters;
            return true;
        case kStatusFailed:
            code = kLinkFailedResult;
            return true;
        default:
            return false;
    }
}

LinkResult ExchangeReport(LinkReport& report) {
    if (!WaitLinkFree()) {
        // Nested inside the running exchange: start no second one.
        return kLinkCommError;
    }
    linkBusy = true;
    lastForgiven = kLinkOk;
    CompleteRequest(report);
    const bool forgiving = report[kCommandByte] == kForgivingCommand;
    if (forgiving) {
        PauseBeforeFirmwareWrite();
        // A stop asked for before or during the pause holds this write back
        // whole: the controller gets no part of it.
        if (FirmwareStopRequested()) {
            linkBusy = false;
            return kLinkStopped;
        }
    }
    LogExchange(kDirectionSent, report);

    LinkResult result = SendReport(report);
    const bool delivered = result == kLinkOk;
    if (delivered) {
        report.fill(0);
        const uint32_t start = TickCount();
        uint32_t lastPaint = start;
        for (;;) {
            report[kReportIdByte] = kReportId;
            result = PollReport(report);
            if (result != kLinkOk) {
                PumpPendingEvents();
                break;
            }
            if (report[kCommandByte] == 0) {
                // Nothing yet: poll again at once until the deadline.
                const uint32_t now = TickCount();
                if (static_cast<uint32_t>(now - start) >= kAnswerDeadlineMs) {
                    result = kLinkTimeout;
                    break;
                }
                if (static_cast<uint32_t>(now - lastPaint) >= kPaintPeriodMs) {
                    // The window keeps painting; user input waits for the end
                    // of the exchange.
                    PumpPaintAndTimerEvents();
                    lastPaint = TickCount();
                }
                continue;
            }
            LogExchange(kDirectionReceived, report);
            result = AnswerIsSound(report) ? kLinkOk : kLinkCommError;
            break;
        }
    }
    exchangeEnded = true;
    exchangeEndUs = MonotonicMicroseconds();
    linkBusy = false;

    // Forgive only what went wrong after the request reached the bridge: a
    // firmware write that never left the host must not pass for written.
    if (forgiving && delivered && result != kLinkOk) {
        lastForgiven = result;
        report[kCommandByte] = kStatusSuccess;
        result = kLinkOk;
        if (ExchangeLogEnabled()) {
            LogLine("Correct error");
        }
    }
    return result;
}

void ResetExchangeState() {
    linkBusy = false;
    exchangeEnded = false;
    lastForgiven = kLinkOk;
}
