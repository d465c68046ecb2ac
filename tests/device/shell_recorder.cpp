#include "shell_recorder.h"

#include <chrono>
#include <thread>

#include "device/connection.h"
#include "settings/shell.h"

namespace {
constexpr uint32_t kMonitorIntervalMs = 200;
}

ShellRecorder::ShellRecorder() {
    ShellRoutines r;
    r.appendLogLine = [this](const std::string& line) {
        log.push_back(line);
        everyLine.push_back(line);
    };
    r.clearLog = [this] {
        log.clear();
        ++logClears;
    };
    r.setStatus = [this](const std::string& text) {
        status = text;
        statuses.push_back(text);
    };
    r.showBox = [this](int32_t flags, const std::string& text) {
        // The window's box stops the monitor while it is up.
        const bool timerWasOn = monitorTimerOn;
        monitorTimerOn = false;
        boxes.push_back({flags, text});
        if (onBox) {
            onBox(boxes.back());
        }
        monitorTimerOn = timerWasOn;
        if (!boxAnswers.empty()) {
            const int32_t answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        }
        const int32_t icon = flags & 0xFF;
        return (icon == kBoxQuestion || icon == kBoxWarning) ? kBoxResultNo : kBoxResultOk;
    };
    r.progressStart = [this](int32_t maximum, const std::string& caption) {
        progressStarts.emplace_back(maximum, caption);
        status = caption;
        statuses.push_back(caption);
    };
    r.progressStep = [this](int32_t step) { progressSteps.push_back(step); };
    r.progressHide = [this] { ++progressHides; };
    r.showNotice = [this](int32_t hideAfter, int32_t flash, const std::string& text) {
        notices.push_back({hideAfter, flash, text});
    };
    r.setButtonsEnabled = [this](bool enabled) {
        buttonsEnabled = enabled;
        buttonsEverEnabled = buttonsEverEnabled || enabled;
        ++buttonCalls;
        buttonHistory.push_back(enabled);
    };
    r.pumpWait = [this](uint32_t ms) { Wait(ms); };
    r.pumpOnce = [this] {
        if (onPumpOnce) {
            onPumpOnce();
        }
    };
    r.monitorTimerOn = [this] { return monitorTimerOn; };
    r.setMonitorTimer = [this](bool on) { monitorTimerOn = on; };
    r.chooseFirmwareFile = [this] {
        ++chooserCalls;
        return chosenFile;
    };
    InstallShell(std::move(r));
}

ShellRecorder::~ShellRecorder() {
    ResetShell();
}

void ShellRecorder::Wait(uint32_t ms) {
    if (onPumpWait) {
        onPumpWait(ms);
    }
    if (realTime) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    pumpedMs += ms;
    if (!driveMonitor) {
        return;
    }
    sinceTick_ += ms;
    while (sinceTick_ >= kMonitorIntervalMs) {
        sinceTick_ -= kMonitorIntervalMs;
        if (monitorTimerOn) {
            ++monitorTicks;
            MonitorTick();
        }
    }
}

void ShellRecorder::Pump(uint32_t ms) {
    Wait(ms);
}
