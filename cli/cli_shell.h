// The command line's side of the shell: what the device services show goes
// to Output, questions are asked on a terminal (or answered by --yes), and
// waits run the connection monitor's timer as the window's event loop does.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/output.h"
#include "ui/shell.h"

// How the update's questions are answered.
struct QuestionPolicy {
    bool yes = false;       // --yes: every question is answered yes
    bool terminal = false;  // standard input and error are a terminal: ask there
    int inputFd = 0;        // where the answer is read
};

enum class QuestionOutcome { kNone, kYes, kNo, kUnasked };

class CliShell final : public Shell {
  public:
    CliShell(Output& output, QuestionPolicy questions, bool exchangeLog, bool statusAsText);
    // Installs this shell for the program's routines; the destructor puts
    // the quiet one back.
    void Install();
    ~CliShell() override;
    CliShell(const CliShell&) = delete;
    CliShell& operator=(const CliShell&) = delete;

    // ---- The shell ----
    void AppendLogLine(const std::string& line) override;
    void SetStatusLine(const std::string& text) override;
    // Questions are asked or answered by policy; information goes to the
    // log, an error to the warnings.
    BoxAnswer ShowBox(BoxKind kind, const std::string& text) override;
    void StartProgress(int32_t maximum, const std::string& caption) override;
    void StepProgress(int32_t step) override;
    void HideProgress() override { output_.HideProgress(); }
    // Sleeps `milliseconds`, running the monitor's tick every 200 ms while
    // its timer is on, as the window's event loop would.
    void Wait(uint32_t milliseconds) override;
    void ProcessPendingEvents() override;
    bool ExchangeLogOn() const override;
    bool MonitorTimerOn() const override { return monitorTimerOn_; }
    void SetMonitorTimer(bool on) override;

    // ---- What the command learns of the operation ----
    QuestionOutcome LastQuestion() const { return lastQuestion_; }
    void ClearOutcome();

  private:
    using Clock = std::chrono::steady_clock;
    bool AskYesNo(const std::string& text);
    bool ReadAnswer();
    void RunDueTick();

    Output& output_;
    QuestionPolicy questions_;
    bool exchangeLog_;
    bool statusAsText_;
    bool installed_ = false;
    // The exchange log asks whether it is on right before it writes its line;
    // the asking marks the next line as one of the exchange log's.
    mutable bool exchangeLineNext_ = false;

    bool monitorTimerOn_ = false;
    Clock::time_point nextTick_{};

    QuestionOutcome lastQuestion_ = QuestionOutcome::kNone;
};
