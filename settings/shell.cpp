/*
 * Forwards the program's calls for window work to a replaceable table of routines. The table
 * starts with quiet defaults, and installing another fills its empty members from the same
 * defaults, so the forwarders call their member without checking it. Functions that take a format
 * turn it and its arguments into one string first, so a routine receives finished text.
 */
#include "shell.h"

#include <chrono>
#include <cstdarg>
#include <thread>

#include "text_format.h"

namespace {

ShellRoutines QuietDefaults() {
    ShellRoutines r;
    r.appendLogLine = [](const std::string&) {};
    r.clearLog = [] {};
    r.setStatus = [](const std::string&) {};
    r.showBox = [](int32_t flags, const std::string&) {
        // Only the low byte decides: flags 0x120 give 32, a question, so the answer is No (7),
        // while 16 or 64 gives OK (1). With nobody to ask, the caller is not told Yes.
        const int32_t icon = flags & 0xFF;
        return (icon == kBoxQuestion || icon == kBoxWarning) ? kBoxResultNo : kBoxResultOk;
    };
    r.progressStart = [](int32_t, const std::string&) {};
    r.progressStep = [](int32_t) {};
    r.progressHide = [] {};
    r.showNotice = [](int32_t, int32_t, const std::string&) {};
    r.setButtonsEnabled = [](bool) {};
    // Sleeping keeps the promise of waiting at least the given time; the other pump defaults
    // return at once.
    r.pumpWait = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    r.pumpOnce = [] {};
    r.pumpPaintAndTimers = [] {};
    r.exchangeLogOn = [] { return false; };
    r.monitorTimerOn = [] { return false; };
    r.setMonitorTimer = [](bool) {};
    r.chooseFirmwareFile = [] { return std::string(); };
    return r;
}

ShellRoutines& Installed() {
    // Built at first use, so a call made before InstallShell already finds the defaults.
    static ShellRoutines routines = QuietDefaults();
    return routines;
}

template <typename F>
void Fill(F& member, const F& fallback) {
    // Calling an empty std::function throws std::bad_function_call.
    if (!member) {
        member = fallback;
    }
}

}  // namespace

void InstallShell(ShellRoutines r) {
    const ShellRoutines d = QuietDefaults();
    Fill(r.appendLogLine, d.appendLogLine);
    Fill(r.clearLog, d.clearLog);
    Fill(r.setStatus, d.setStatus);
    Fill(r.showBox, d.showBox);
    Fill(r.progressStart, d.progressStart);
    Fill(r.progressStep, d.progressStep);
    Fill(r.progressHide, d.progressHide);
    Fill(r.showNotice, d.showNotice);
    Fill(r.setButtonsEnabled, d.setButtonsEnabled);
    Fill(r.pumpWait, d.pumpWait);
    Fill(r.pumpOnce, d.pumpOnce);
    Fill(r.pumpPaintAndTimers, d.pumpPaintAndTimers);
    Fill(r.exchangeLogOn, d.exchangeLogOn);
    Fill(r.monitorTimerOn, d.monitorTimerOn);
    Fill(r.setMonitorTimer, d.setMonitorTimer);
    Fill(r.chooseFirmwareFile, d.chooseFirmwareFile);
    // The table is replaced whole: a member left empty falls back to the quiet default, not to the
    // routine installed before.
    Installed() = std::move(r);
}

void ResetShell() {
    Installed() = QuietDefaults();
}

// The reference also shows later installs, since they assign into the same object.
const ShellRoutines& Shell() {
    return Installed();
}

void LogLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = FormatTextV(format, args);
    va_end(args);
    Shell().appendLogLine(line);
}

void ClearLog() {
    Shell().clearLog();
}

// Takes finished text, not a format: a percent sign in it is passed on unchanged.
void SetStatusText(const std::string& text) {
    Shell().setStatus(text);
}

int32_t ShowMessageBox(int32_t flags, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return Shell().showBox(flags, text);
}

void ShowNotice(int32_t hideAfterMs, int32_t flashPeriodMs, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    Shell().showNotice(hideAfterMs, flashPeriodMs, text);
}

void ProgressStart(int32_t maximum, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    Shell().progressStart(maximum, text);
}

void ProgressStep(int32_t step) {
    Shell().progressStep(step);
}
void ProgressHide() {
    Shell().progressHide();
}
void EnableToolButtons(bool enabled) {
    Shell().setButtonsEnabled(enabled);
}
void PumpWait(uint32_t milliseconds) {
    Shell().pumpWait(milliseconds);
}
void PumpPendingEvents() {
    Shell().pumpOnce();
}
void PumpPaintAndTimerEvents() {
    Shell().pumpPaintAndTimers();
}
bool ExchangeLogEnabled() {
    return Shell().exchangeLogOn();
}
bool MonitorTimerEnabled() {
    return Shell().monitorTimerOn();
}
void SetMonitorTimerEnabled(bool on) {
    Shell().setMonitorTimer(on);
}
// Empty as well when only the defaults are installed, just as after a cancelled choice.
std::string AskForFirmwareFile() {
    return Shell().chooseFirmwareFile();
}
