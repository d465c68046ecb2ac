// The window's routines as the rest of the program sees them. The link, the
// device services and the settings never include a window header: they call
// the routines below, which forward to whatever the shell installed at
// start-up (the main window) or a test installed (recorders, scripted answers).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ShellRoutines {
    std::function<void(const std::string& line)> appendLogLine;
    std::function<void()> clearLog;
    std::function<void(const std::string& text)> setStatus;
    // The whole message box: caption by icon, Yes/No for 32 and 48, monitor
    // paused while up, placed over the main window. Returns 1, 6 or 7.
    std::function<int32_t(int32_t flags, const std::string& text)> showBox;
    std::function<void(int32_t maximum, const std::string& caption)> progressStart;
    std::function<void(int32_t step)> progressStep;
    std::function<void()> progressHide;
    std::function<void(int32_t hideAfterMs, int32_t flashPeriodMs, const std::string& text)>
        showNotice;
    std::function<void(bool enabled)> setButtonsEnabled;  // both toolbar buttons
    // Waits at least `milliseconds` while window events are processed.
    std::function<void(uint32_t milliseconds)> pumpWait;
    // Processes the window events pending now, once.
    std::function<void()> pumpOnce;
    // Processes the pending paint and timer events only; user input stays
    // queued for later.
    std::function<void()> pumpPaintAndTimers;
    std::function<bool()> exchangeLogOn;  // check mark of the "Communication log" item
    std::function<bool()> monitorTimerOn;
    std::function<void(bool on)> setMonitorTimer;
    // Lets the user pick a firmware file; empty when cancelled.
    std::function<std::string()> chooseFirmwareFile;
};

// Installs `routines`; members left empty get quiet defaults (no window:
// nothing shown, waits sleep, boxes answer OK or No, no file chosen).
void InstallShell(ShellRoutines routines);
// Puts the quiet defaults back.
void ResetShell();
const ShellRoutines& Shell();

// The program's names for the routines. Formats are constant texts of the
// program (SelectText results); outside text goes in only as an argument.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ClearLog();
void SetStatusText(const std::string& text);
int32_t ShowMessageBox(int32_t flags, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void ShowNotice(int32_t hideAfterMs, int32_t flashPeriodMs, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void ProgressStart(int32_t maximum, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ProgressStep(int32_t step);
void ProgressHide();
void EnableToolButtons(bool enabled);
void PumpWait(uint32_t milliseconds);
void PumpPendingEvents();
void PumpPaintAndTimerEvents();
bool ExchangeLogEnabled();
bool MonitorTimerEnabled();
void SetMonitorTimerEnabled(bool on);
std::string AskForFirmwareFile();

// Message box flags and results, as the program has always used them.
inline constexpr int32_t kBoxError = 16;
inline constexpr int32_t kBoxQuestion = 32;
inline constexpr int32_t kBoxWarning = 48;
inline constexpr int32_t kBoxInformation = 64;
inline constexpr int32_t kBoxResultOk = 1;
inline constexpr int32_t kBoxResultYes = 6;
inline constexpr int32_t kBoxResultNo = 7;
