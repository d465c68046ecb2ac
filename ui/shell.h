// What the link, the device services and the settings need of a front end
// (the window, the command line, a test): one interface with quiet defaults.
// They never include a front end's header; they call the installed shell.
#pragma once

#include <cstdint>
#include <string>

// What a message box is; questions and warnings ask Yes or No, the others
// have OK alone.
enum class BoxKind { kError, kQuestion, kWarning, kInformation };
enum class BoxAnswer { kOk, kYes, kNo };

// Every member has a quiet default (nothing shown, waits sleep, questions
// answered No), so a front end or a test overrides only what
// it shows or watches.
class Shell {
  public:
    virtual ~Shell() = 0;

    // The activity log.
    virtual void AppendLogLine(const std::string& line);
    virtual void ClearLogLines();
    virtual void SetStatusLine(const std::string& text);
    // A modal box: caption by kind, the monitor paused while it is up.
    virtual BoxAnswer ShowBox(BoxKind kind, const std::string& text);
    // The progress gauge and the notice over it.
    virtual void StartProgress(int32_t maximum, const std::string& caption);
    virtual void StepProgress(int32_t step);
    virtual void HideProgress();
    virtual void ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs,
                                const std::string& text);
    // Both operation buttons (update and reset).
    virtual void SetButtonsEnabled(bool enabled);
    // Returns after at least `milliseconds` while the front end stays alive.
    virtual void Wait(uint32_t milliseconds);
    // Processes the events pending now, once.
    virtual void ProcessPendingEvents();
    // Processes the pending paint and timer events only; user input stays
    // queued for later.
    virtual void ProcessPaintAndTimerEvents();
    // The "Communication log" switch.
    virtual bool ExchangeLogOn() const;
    virtual bool MonitorTimerOn() const;
    virtual void SetMonitorTimer(bool on);
};

// Makes `shell` the one the program talks to; nullptr puts the quiet one
// back. The caller keeps `shell` alive while it is installed.
void InstallShell(Shell* shell);
Shell& CurrentShell();

// Formatted helpers over the installed shell. Formats are constant texts of
// the program (SelectText results); outside text goes in only as an argument.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A warning with Yes and No; true for Yes.
bool AskYesNo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowNotice(int32_t hideAfterMs, int32_t flashPeriodMs, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void ProgressStart(int32_t maximum, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Waits while the front end stays alive (CurrentShell().Wait).
void PumpWait(uint32_t milliseconds);
