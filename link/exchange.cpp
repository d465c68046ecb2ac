#include "link/exchange.h"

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
constexpr uint32_t kFirmwareWritePauseMs = 20;

bool linkBusy = false;
// When the last firmware write's exchange ended: the controller needs the
// pause after its answer, so the program's own work between two writes
// (progress, painting) counts towards it.
bool firmwareWriteEnded = false;
uint32_t firmwareWriteEndTick = 0;

uint32_t FirmwareWritePause() {
    if (!firmwareWriteEnded) {
        return kFirmwareWritePauseMs;
    }
    const uint32_t since = static_cast<uint32_t>(TickCount() - firmwareWriteEndTick);
    return since >= kFirmwareWritePauseMs ? 0 : kFirmwareWritePauseMs - since;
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
        PumpWait(FirmwareWritePause());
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
        for (;;) {
            report[kReportIdByte] = kReportId;
            result = PollReport(report);
            if (result != kLinkOk) {
                PumpPendingEvents();
                break;
            }
            if (report[kCommandByte] == 0) {
                // Nothing yet: poll again at once until the deadline.
                if (static_cast<uint32_t>(TickCount() - start) >= kAnswerDeadlineMs) {
                    result = kLinkTimeout;
                    break;
                }
                continue;
            }
            LogExchange(kDirectionReceived, report);
            result = AnswerIsSound(report) ? kLinkOk : kLinkCommError;
            break;
        }
    }
    linkBusy = false;
    if (forgiving) {
        firmwareWriteEnded = true;
        firmwareWriteEndTick = TickCount();
    }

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
    firmwareWriteEnded = false;
    lastForgiven = kLinkOk;
}
