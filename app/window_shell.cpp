#include "app/window_shell.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QToolButton>

#include "app/main_form.h"
#include "app/pump_wait.h"

std::unique_ptr<Shell> MakeWindowShell(TMainForm& form) {
    return std::make_unique<WindowShell>(form);
}

void WindowShell::AppendLogLine(const std::string& line) {
    form_.Log().AppendLine(line);
}

void WindowShell::ClearLogLines() {
    form_.Log().Clear();
}

void WindowShell::SetStatusLine(const std::string& text) {
    form_.SetStatusLine(text);
}

BoxAnswer WindowShell::ShowBox(BoxKind kind, const std::string& text) {
    return form_.ShowBox(kind, text);
}

void WindowShell::StartProgress(int32_t maximum, const std::string& caption) {
    form_.Notices().StartProgress(maximum, caption);
}

void WindowShell::StepProgress(int32_t step) {
    form_.Notices().StepProgress(step);
}

void WindowShell::HideProgress() {
    form_.Notices().HideGauge();
}

void WindowShell::ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs,
                                 const std::string& text) {
    form_.Notices().ShowText(hideAfterMs, flashPeriodMs, text);
}

// The update and reset buttons share one state, so neither can be used while the other is disabled
// through here.
void WindowShell::SetButtonsEnabled(bool enabled) {
    form_.SpeedButtonUpdateDevice->setEnabled(enabled);
    form_.SpeedButtonReset->setEnabled(enabled);
}

void WindowShell::Wait(uint32_t milliseconds) {
    WaitProcessingEvents(milliseconds);
}

// User input is handled too, so a click or a close request can run its handler before this
// returns.
void WindowShell::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

void WindowShell::ProcessPaintAndTimerEvents() {
    // Clicks and keys are not lost: Qt keeps them queued until events are processed without this
    // flag. Until then no click can start something in the middle of the caller's work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool WindowShell::ExchangeLogOn() const {
    return form_.MenuItemLog->isChecked();
}

bool WindowShell::MonitorTimerOn() const {
    return form_.MonitorTimerOn();
}

void WindowShell::SetMonitorTimer(bool on) {
    form_.SetMonitorTimer(on);
}
