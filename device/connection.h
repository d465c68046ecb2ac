// The connection monitor: polls the controller five times a second, announces
// it, follows its loss and gates the two toolbar buttons.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "device/device_info.h"
#include "link/result.h"

// The device services' values for the whole run, owned here.
struct ConnectionState {
    // The controller has been announced and not lost since.
    bool connected = false;
    int32_t dotCount = 0;
    DeviceInfo monitorInfo{};
    // The record the log shows: the one read at the last announcement.
    DeviceInfo announcedInfo{};
    // Successful reads of the monitor so far (wraps); tells a waiting
    // operation that a read came after a given moment.
    uint32_t readCount = 0;
    // Nesting depth of button operations; the buttons stay disabled while it
    // is not 0, whatever a poll announces meanwhile.
    int operationDepth = 0;
    bool pollRunning = false;
    // The status line and the gauge are the firmware check's.
    bool statusHeld = false;
    // An update's record stands in the log: an announcement adds its lines
    // below instead of clearing it, until the user's next operation.
    bool logKept = false;
    // How the monitor's last poll ended.
    LinkResult lastPoll = LinkResult::kOk;
    // Monitor ticks still to skip; every command to the controller sets it.
    int32_t holdOff = 0;
    // The link has moved to the preferred bridge: the next successful poll
    // announces the controller behind it, whatever it reads.
    bool announceDue = false;
    // The controller may have changed under the monitor (a reset, a failed
    // update): both buttons stay disabled until the next poll reads it or
    // finds it lost.
    bool readAwaited = false;
    // What the monitor last read behind each bridge, by its path: the
    // bridge menu names the controller behind each.
    std::map<std::string, DeviceInfo> readBehind;
    // Announcements so far (wraps): a front end names the bridge after each.
    uint32_t announceCount = 0;
};

// Monitor ticks (200 ms each) the monitor stays quiet after a command.
inline constexpr int32_t kHoldOffTicks = 10;

const ConnectionState& Connection();
bool IsConnected();
void SetConnected(bool connected);
void ClearMonitorInfo();
// What the monitor last read behind the bridge at `path`; nullptr before
// any read there.
const DeviceInfo* LastReadBehind(const std::string& path);
// A front end whose monitor was not running has shown the controller's
// device information itself: it counts as announced, so that a poll
// announces only a controller that differs from it.
void TakeAsAnnounced(const DeviceInfo& info);

// Disables both buttons, then enables them when no operation runs and the
// controller is connected.
void GateButtons(bool operationInProgress);
// A button's operation (reset, update) is under way.
bool OperationRunning();
// Around a button's operation: marks it running and disables both buttons;
// then marks it ended and gates the buttons by the connection again.
void BeginOperation();
void EndOperation();
// A reset or a failed update has left the controller as the monitor has not
// seen it: both buttons stay disabled until its next poll has ended.
void AwaitNextRead();
// From now until the next operation begins, announcements keep the log.
void KeepLogUntilNextOperation();
// True while PollController runs.
bool PollInProgress();
// While an update checks its new firmware, the status line and the progress
// gauge are the check's: the polls go on (and announce a changed controller)
// but neither write the status line nor hide the gauge.
void HoldStatusForCheck(bool held);

// Moves to the preferred bridge (link/bridges/preferred_bridge.h) when it is
// plugged while another one is open, never during an operation or an
// exchange: the open bridge is closed, both buttons wait for the next poll,
// and that poll announces the controller behind the preferred bridge (or
// says why it cannot be used). The monitor's tick calls it before each poll.
void SwitchToPreferredBridge();

// Every command to the controller calls it first: the monitor skips its
// next kHoldOffTicks ticks.
void HoldOffMonitor();
// The body of the monitor timer's tick: a tick held off only counts down.
void MonitorTick();
void PollController();

// Puts the device services' run-wide values back to their start state (tests).
void ResetDeviceState();
