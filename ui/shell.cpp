#include "ui/shell.h"

#include <chrono>
#include <cstdarg>
#include <thread>

#include "base/text_format.h"

namespace {

// No front end: nothing is shown, waits sleep, questions get No.
class QuietShell final : public Shell {};

QuietShell quietShell;
// Not owned and never null: it starts at the quiet shell, and InstallShell turns nullptr back into
// it.
Shell* installed = &quietShell;

}  // namespace

// Pure virtual keeps Shell abstract, yet derived destructors still call this body, so it must
// exist.
Shell::~Shell() = default;

void Shell::AppendLogLine(const std::string&) {}
void Shell::ClearLogLines() {}
void Shell::SetStatusLine(const std::string&) {}

BoxAnswer Shell::ShowBox(BoxKind kind, const std::string&) {
    // With no one to ask, kWarning yields kNo, so AskYesNo returns false; kError yields kOk.
    const bool yesNo = kind == BoxKind::kQuestion || kind == BoxKind::kWarning;
    return yesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
}

void Shell::StartProgress(int32_t, const std::string&) {}
void Shell::StepProgress(int32_t) {}
void Shell::HideProgress() {}
void Shell::ShowNoticeText(int32_t, int32_t, const std::string&) {}
void Shell::SetButtonsEnabled(bool) {}

void Shell::Wait(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Shell::ProcessPendingEvents() {}
void Shell::ProcessPaintAndTimerEvents() {}

bool Shell::ExchangeLogOn() const {
    return false;
}

bool Shell::MonitorTimerOn() const {
    return false;
}

void Shell::SetMonitorTimer(bool) {}

void InstallShell(Shell* shell) {
    installed = shell != nullptr ? shell : &quietShell;
}

Shell& CurrentShell() {
    return *installed;
}

void LogLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = FormatTextV(format, args);
    va_end(args);
    CurrentShell().AppendLogLine(line);
}

void ShowError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    CurrentShell().ShowBox(BoxKind::kError, text);
}

bool AskYesNo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    // Any answer but kYes, even kOk, counts as refusal.
    return CurrentShell().ShowBox(BoxKind::kWarning, text) == BoxAnswer::kYes;
}

void ShowNotice(int32_t hideAfterMs, int32_t flashPeriodMs, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    CurrentShell().ShowNoticeText(hideAfterMs, flashPeriodMs, text);
}

void ProgressStart(int32_t maximum, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string caption = FormatTextV(format, args);
    va_end(args);
    CurrentShell().StartProgress(maximum, caption);
}

void PumpWait(uint32_t milliseconds) {
    CurrentShell().Wait(milliseconds);
}
