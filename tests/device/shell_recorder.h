// A stand-in for the window in device tests: records what the device
// services show and answers boxes and the file chooser from a script. Waits
// pass their time (really, or on a virtual clock) and drive the monitor every
// 200 ms of waited time while its timer is on, as the window's timer would.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/shell.h"

struct RecordedBox {
    BoxKind kind = BoxKind::kError;
    std::string text;
};

struct RecordedNotice {
    int32_t hideAfterMs = 0;
    int32_t flashPeriodMs = 0;
    std::string text;
};

class DeviceShellRecorder : public Shell {
  public:
    // Installs the recorder as the shell; the destructor puts the quiet one back.
    DeviceShellRecorder();
    ~DeviceShellRecorder() override;
    DeviceShellRecorder(const DeviceShellRecorder&) = delete;
    DeviceShellRecorder& operator=(const DeviceShellRecorder&) = delete;

    void AppendLogLine(const std::string& line) override;
    void ClearLogLines() override;
    void SetStatusLine(const std::string& text) override;
    BoxAnswer ShowBox(BoxKind kind, const std::string& text) override;
    void StartProgress(int32_t maximum, const std::string& caption) override;
    void StepProgress(int32_t step) override {
        progressSteps.push_back(step);
        if (onStep) {
            onStep();
        }
    }
    void HideProgress() override { ++progressHides; }
    void ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs,
                        const std::string& text) override {
        notices.push_back({hideAfterMs, flashPeriodMs, text});
    }
    void SetButtonsEnabled(bool enabled) override;
    // Passes the time (unless realTime is off) and drives the monitor.
    void Wait(uint32_t ms) override;
    void ProcessPendingEvents() override;
    bool ExchangeLogOn() const override { return exchangeLogOn; }
    bool MonitorTimerOn() const override { return monitorTimerOn; }
    void SetMonitorTimer(bool on) override { monitorTimerOn = on; }

    // The log as the window would show it (cleared by ClearLog) and every
    // line ever written.
    std::vector<std::string> log;
    std::vector<std::string> everyLine;
    int logClears = 0;

    std::string status;
    std::vector<std::string> statuses;

    std::vector<RecordedBox> boxes;
    // Answers for the next boxes, in order; when none is left a question gets
    // No and any other box OK.
    std::deque<BoxAnswer> boxAnswers;
    // Runs while a box is up (after it is recorded), e.g. to switch language.
    std::function<void(const RecordedBox&)> onBox;

    std::vector<std::pair<int32_t, std::string>> progressStarts;
    std::vector<int32_t> progressSteps;
    int progressHides = 0;

    std::vector<RecordedNotice> notices;

    bool buttonsEnabled = false;
    std::vector<bool> buttonHistory;
    // True when the buttons were enabled at some moment since the last clear.
    bool buttonsEverEnabled = false;

    bool monitorTimerOn = false;
    bool exchangeLogOn = false;
    // Ticks of the monitor made by waits (polls or countdowns).
    int monitorTicks = 0;
    // When false, waits do not drive the monitor.
    bool driveMonitor = true;
    // When false, waits return at once and pass no time (their time still
    // counts for the monitor).
    bool realTime = true;
    // When set, a wait passes its time through it (a virtual clock moved
    // ahead) instead of sleeping.
    std::function<void(uint32_t ms)> passTime;
    // Runs at every wait, before it sleeps (e.g. to act inside an exchange).
    std::function<void(uint32_t ms)> onPumpWait;
    std::function<void()> onPumpOnce;
    // Runs after each step of the gauge (a chunk written).
    std::function<void()> onStep;
    uint64_t pumpedMs = 0;

    // The file chooser of the window's request (tests/device/update_requests.h):
    // returns `chosenFile` and counts its uses.
    std::string ChooseFile();
    std::string chosenFile;
    int chooserCalls = 0;
    // Runs while the chooser is up, before it returns.
    std::function<void()> onChooser;

    // Waits `ms` of pumped time the way an operation's waits do.
    void Pump(uint32_t ms) { Wait(ms); }

  private:
    uint32_t sinceTick_ = 0;
};
