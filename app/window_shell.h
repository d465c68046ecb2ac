// The main window as the rest of the program sees it: the shell interface,
// carried out by the window's own routines.
#pragma once

#include "ui/shell.h"

class TMainForm;

class WindowShell final : public Shell {
  public:
    explicit WindowShell(TMainForm& form) : form_(form) {}

    void AppendLogLine(const std::string& line) override;
    void ClearLogLines() override;
    void SetStatusLine(const std::string& text) override;
    BoxAnswer ShowBox(BoxKind kind, const std::string& text) override;
    void StartProgress(int32_t maximum, const std::string& caption) override;
    void StepProgress(int32_t step) override;
    void HideProgress() override;
    void ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs,
                        const std::string& text) override;
    void SetButtonsEnabled(bool enabled) override;
    void Wait(uint32_t milliseconds) override;
    void ProcessPendingEvents() override;
    void ProcessPaintAndTimerEvents() override;
    bool ExchangeLogOn() const override;
    bool MonitorTimerOn() const override;
    void SetMonitorTimer(bool on) override;

  private:
    TMainForm& form_;
};
