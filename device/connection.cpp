#include "device/connection.h"

#include <string>
#include <utility>

#include "base/text_format.h"
#include "link/bridge.h"
#include "link/bridges/plugged_bridges.h"
#include "link/commands.h"
#include "link/exchange.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

constexpr int32_t kMaxDots = 10;

ConnectionState state;

void ShowMonitorStatus(const std::string& text) {
    if (!state.statusHeld) {
        CurrentShell().SetStatusLine(text);
    }
}

// Lost or never found: the latest link error stands in the status line.
void ReportFailedPoll(LinkResult r) {
    state.announceDue = false;
    state.readAwaited = false;
    ShowMonitorStatus(LinkResultText(r));
    if (state.connected) {
        LogLine("%s", SelectText(kTextBannerDisconnected));
        state.connected = false;
    }
    // Also when the connection had already ended (by a language switch or the
    // update's reconnection wait): no button stays enabled without a controller.
    GateButtons(false);
}

void AnnounceController() {
    state.dotCount = 0;
    if (!state.logKept) {
        CurrentShell().ClearLogLines();
    }
    LogLine("%s", SelectText(kTextBannerConnected));
    ShowMonitorStatus(
        FormatText(SelectText(kTextStatusConnected), InfoDisplayName(state.monitorInfo).c_str()));
    PrintDeviceInfo(state.monitorInfo);
    state.announcedInfo = state.monitorInfo;
    state.connected = true;
    state.announceDue = false;
    ++state.announceCount;
    GateButtons(false);
}

// The controller answers, but not as the log shows it: a boot loader that has
// started the new application, for one, without the bridge going away.
bool DiffersFromAnnounced(const DeviceInfo& info) {
    const DeviceInfo& shown = state.announcedInfo;
    return InfoRawName(info) != InfoRawName(shown) ||
           InfoSerialNumber(info) != InfoSerialNumber(shown) ||
           InfoBootVersion(info) != InfoBootVersion(shown) ||
           InfoAppVersion(info) != InfoAppVersion(shown);
}

// The row of dots shows that polling goes on.
void ShowStillConnected() {
    ++state.dotCount;
    if (state.dotCount > kMaxDots) {
        state.dotCount = 0;
    }
    const std::string dots(static_cast<std::size_t>(state.dotCount), '.');
    ShowMonitorStatus(FormatText(SelectText(kTextStatusConnectedDots),
                                 InfoDisplayName(state.monitorInfo).c_str(), dots.c_str()));
}

}  // namespace

const ConnectionState& Connection() {
    return state;
}

bool IsConnected() {
    return state.connected;
}

void SetConnected(bool connected) {
    state.connected = connected;
}

void ClearMonitorInfo() {
    state.monitorInfo.fill(0);
}

const DeviceInfo* LastReadBehind(const std::string& path) {
    const auto found = state.readBehind.find(path);
    return found == state.readBehind.end() ? nullptr : &found->second;
}

void TakeAsAnnounced(const DeviceInfo& info) {
    state.monitorInfo = info;
    state.announcedInfo = info;
    state.connected = true;
}

void GateButtons(bool operationInProgress) {
    CurrentShell().SetButtonsEnabled(false);
    if (!operationInProgress && state.operationDepth == 0 && state.connected &&
        !state.readAwaited) {
        CurrentShell().SetButtonsEnabled(true);
    }
}

bool OperationRunning() {
    return state.operationDepth > 0;
}

void BeginOperation() {
    state.logKept = false;
    ++state.operationDepth;
    GateButtons(true);
}

void EndOperation() {
    if (state.operationDepth > 0) {
        --state.operationDepth;
    }
    GateButtons(false);
}

void AwaitNextRead() {
    state.readAwaited = true;
}

void KeepLogUntilNextOperation() {
    state.logKept = true;
}

bool PollInProgress() {
    return state.pollRunning;
}

void HoldStatusForCheck(bool held) {
    state.statusHeld = held;
}

void HoldOffMonitor() {
    state.holdOff = kHoldOffTicks;
}

void MonitorTick() {
    // A tick dispatched while an exchange waits (its events are pumped) must
    // not start a second exchange, nor count down the hold-off of the command
    // that is under way.
    if (LinkBusy() || state.pollRunning) {
        return;
    }
    if (state.holdOff != 0) {
        --state.holdOff;
        return;
    }
    SwitchToPreferredBridge();
    if (!state.statusHeld) {
        CurrentShell().HideProgress();
    }
    PollController();
}

void SwitchToPreferredBridge() {
    if (state.operationDepth > 0 || state.pollRunning || !ReleaseUnpreferredBridge()) {
        return;
    }
    state.announceDue = true;
    GateButtons(true);
}

void PollController() {
    state.pollRunning = true;
    // Stopped for the whole poll, so the next tick comes 200 ms after its end.
    CurrentShell().SetMonitorTimer(false);
    const LinkResult r = ReadDeviceInfoRecord(state.monitorInfo);
    state.lastPoll = r;
    if (r != LinkResult::kOk) {
        ReportFailedPoll(r);
    } else {
        ++state.readCount;
        state.readBehind[LastOpenedBridge().path] = state.monitorInfo;
        const bool readAwaited = std::exchange(state.readAwaited, false);
        if (!state.connected || state.announceDue || DiffersFromAnnounced(state.monitorInfo)) {
            AnnounceController();
        } else {
            ShowStillConnected();
            if (readAwaited) {
                GateButtons(false);
            }
        }
    }
    // The poll's own read does not hold the monitor off, and it ends any
    // hold-off a command set meanwhile.
    state.holdOff = 0;
    CurrentShell().SetMonitorTimer(true);
    state.pollRunning = false;
}

void ResetDeviceState() {
    state = ConnectionState{};
}
