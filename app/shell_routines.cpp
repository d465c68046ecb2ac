// Hands the window's routines to the rest of the program (settings/shell.h).
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QToolButton>

#include "app/main_form.h"
#include "app/pump_wait.h"
#include "settings/file_chooser.h"
#include "settings/shell.h"

// Fills a table of callables bound to this window and installs it as the program's shell. The
// lambdas capture a bare `this`, so those that use it must not be called once the window is
// destroyed.
void TMainForm::InstallShellRoutines() {
    ShellRoutines r;
    r.appendLogLine = [this](const std::string& line) { AppendLogLine(line); };
    r.clearLog = [this] { ClearLogLines(); };
    r.setStatus = [this](const std::string& text) { SetStatusLine(text); };
    r.showBox = [this](int32_t flags, const std::string& text) { return ShowBox(flags, text); };
    r.progressStart = [this](int32_t maximum, const std::string& caption) {
        ProgressStartText(maximum, caption);
    };
    r.progressStep = [this](int32_t step) { ProgressStepBy(step); };
    r.progressHide = [this] { ProgressHideGauge(); };
    r.showNotice = [this](int32_t hideAfterMs, int32_t flashPeriodMs, const std::string& text) {
        ShowNoticeText(hideAfterMs, flashPeriodMs, text);
    };
    r.setButtonsEnabled = [this](bool enabled) {
        SpeedButtonUpdateDevice->setEnabled(enabled);
        SpeedButtonReset->setEnabled(enabled);
    };
    r.pumpWait = [](uint32_t milliseconds) { WaitProcessingEvents(milliseconds); };
    r.pumpOnce = [] { QCoreApplication::processEvents(); };
    // Clicks and keys stay queued for a later full pump, so painting and timers go on without user
    // input being handled in the middle of the caller's work.
    r.pumpPaintAndTimers = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Read afresh at each call, so toggling the menu item takes effect from the next query.
    r.exchangeLogOn = [this] { return MenuItemLog->isChecked(); };
    r.monitorTimerOn = [this] { return MonitorTimerOn(); };
    r.setMonitorTimer = [this](bool on) { SetMonitorTimer(on); };
    r.chooseFirmwareFile = [this] { return ChooseFirmwareFile(this); };
    InstallShell(std::move(r));
}
