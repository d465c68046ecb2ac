#include "link/exchange.h"

#include "link/bridge.h"
#include "link/clock.h"
#include "link/exchange_log.h"
#include "link/hid_binding.h"
#include "link/link_state.h"
#include "settings/shell.h"

namespace {

// The firmware write: its failures after delivery are forgiven (the
// controller may be busy writing its flash or restarting).
constexpr uint8_t kForgivingCommand = 0x82;
constexpr uint32_t kAnswerDeadlineMs = 1000;
constexpr uint32_t kFirmwareWritePauseMs = 20;

// What is left of the pause after the last firmware write's answer: the
// program's own work between two writes (progress, painting) counts towards it.
uint32_t FirmwareWritePause() {
    const LinkState& link = LinkRunState();
    if (!link.firmwareWriteEnded) {
        return kFirmwareWritePauseMs;
    }
    const uint32_t since = static_cast<uint32_t>(TickCount() - link.firmwareWriteEndTick);
    return since >= kFirmwareWritePauseMs ? 0 : kFirmwareWritePauseMs - since;
}

void CompleteRequest(LinkReport& report) {
    report[kReportIdByte] = kReportId;
    report[kChecksumByte] = LinkChecksum(0, std::span(report).subspan(1, kLinkReportSize - 2));
}

bool AnswerIsSound(const LinkReport& answer) {
    return answer[kLengthByte] <= kLinkDataSize &&
           LinkChecksum(0, std::span(answer).subspan(1, kLinkReportSize - 2)) ==
               answer[kChecksumByte];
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

ExchangeResult ExchangeReport(LinkReport& report) {
    if (!WaitLinkFree()) {
        // Nested inside the running exchange: start no second one.
        return {LinkResult::kCommError};
    }
    LinkState& link = LinkRunState();
    link.busy = true;
    CompleteRequest(report);
    const bool forgiving = report[kCommandByte] == kForgivingCommand;
    if (forgiving) {
        PumpWait(FirmwareWritePause());
    }
    LogExchange(kDirectionSent, report);

    LinkResult result = SendReport(report);
    const bool delivered = result == LinkResult::kOk;
    if (delivered) {
        report.fill(0);
        const uint32_t start = TickCount();
        for (;;) {
            report[kReportIdByte] = kReportId;
            result = PollReport(report);
            if (result != LinkResult::kOk) {
                CurrentShell().ProcessPendingEvents();
                break;
            }
            if (report[kCommandByte] == 0) {
                // Nothing yet: poll again at once until the deadline.
                if (static_cast<uint32_t>(TickCount() - start) >= kAnswerDeadlineMs) {
                    result = LinkResult::kTimeout;
                    break;
                }
                continue;
            }
            LogExchange(kDirectionReceived, report);
            result = AnswerIsSound(report) ? LinkResult::kOk : LinkResult::kCommError;
            break;
        }
    }
    link.busy = false;
    if (forgiving) {
        link.firmwareWriteEnded = true;
        link.firmwareWriteEndTick = TickCount();
    }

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
