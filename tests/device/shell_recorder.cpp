/*
 * Turns calls on the shell into public members that a test reads afterwards, and runs the test's
 * hooks inside those calls so that it can act in the middle of an operation. Wait does the most:
 * its hook comes first, then the time passes, then MonitorTick may run and call back into this
 * same recorder.
 */
#include "tests/device/shell_recorder.h"

#include <chrono>
#include <thread>

#include "device/connection.h"

namespace {
constexpr uint32_t kMonitorIntervalMs = 200;
}

DeviceShellRecorder::DeviceShellRecorder() {
    InstallShell(this);
}

DeviceShellRecorder::~DeviceShellRecorder() {
    InstallShell(nullptr);
}

void DeviceShellRecorder::AppendLogLine(const std::string& line) {
    log.push_back(line);
    everyLine.push_back(line);
}

void DeviceShellRecorder::ClearLogLines() {
    log.clear();
    ++logClears;
}

void DeviceShellRecorder::SetStatusLine(const std::string& text) {
    status = text;
    statuses.push_back(text);
}

BoxAnswer DeviceShellRecorder::ShowBox(BoxKind kind, const std::string& text) {
    // The window's box stops the monitor while it is up.
    const bool timerWasOn = monitorTimerOn;
    monitorTimerOn = false;
    boxes.push_back({kind, text});
    if (onBox) {
        onBox(boxes.back());
    }
    // Restores the state from before the box, so a timer change made by onBox does not last.
    monitorTimerOn = timerWasOn;
    if (!boxAnswers.empty()) {
        const BoxAnswer answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    return Shell::ShowBox(kind, text);
}

void DeviceShellRecorder::StartProgress(int32_t maximum, const std::string& caption) {
    progressStarts.emplace_back(maximum, caption);
    status = caption;
    statuses.push_back(caption);
}

void DeviceShellRecorder::SetButtonsEnabled(bool enabled) {
    buttonsEnabled = enabled;
    buttonsEverEnabled = buttonsEverEnabled || enabled;
    buttonHistory.push_back(enabled);
}

void DeviceShellRecorder::Wait(uint32_t ms) {
    // Runs before realTime is read, so the hook can still decide how this very wait passes.
    if (onPumpWait) {
        onPumpWait(ms);
    }
    if (realTime && passTime) {
        passTime(ms);
    } else if (realTime) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    pumpedMs += ms;
    if (!driveMonitor) {
        return;
    }
    sinceTick_ += ms;
    // The remainder carries over: two waits of 150 ms give one tick and leave 100. Intervals with
    // the timer off are used up too, so switching it on brings no burst of ticks.
    while (sinceTick_ >= kMonitorIntervalMs) {
        // Taken off before the tick, so a Wait nested in MonitorTick does not count this interval
        // again.
        sinceTick_ -= kMonitorIntervalMs;
        if (monitorTimerOn) {
            ++monitorTicks;
            MonitorTick();
        }
    }
}

void DeviceShellRecorder::ProcessPendingEvents() {
    if (onPumpOnce) {
        onPumpOnce();
    }
}

std::string DeviceShellRecorder::ChooseFile() {
    ++chooserCalls;
    if (onChooser) {
        onChooser();
    }
    return chosenFile;
}
