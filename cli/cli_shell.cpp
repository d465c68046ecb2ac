#include "cli/cli_shell.h"

#include <thread>

#include "cli/console.h"
#include "cli/stop_signals.h"
#include "device/connection.h"

namespace {

// The window's monitor timer interval.
constexpr auto kMonitorPeriod = std::chrono::milliseconds(200);
// How often a question's wait for its answer looks for a stop signal.
constexpr int kAnswerPollMs = 50;

// Whole-string match against the listed spellings: "yEs", "yes please" and an empty answer all
// count as No.
bool IsYes(const std::string& answer) {
    for (const char* yes : {"y", "Y", "yes", "Yes", "YES", "д", "Д", "да", "Да", "ДА"}) {
        if (answer == yes) {
            return true;
        }
    }
    return false;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    // For " y\r" both searches give 1, so the length is 1 and "y" is left.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

CliShell::CliShell(Output& output, QuestionPolicy questions, bool exchangeLog, bool statusAsText)
    : output_(output),
      questions_(questions),
      exchangeLog_(exchangeLog),
      statusAsText_(statusAsText) {}

CliShell::~CliShell() {
    // A shell that was never installed must not displace the one in use.
    if (installed_) {
        InstallShell(nullptr);
    }
}

void CliShell::Install() {
    InstallShell(this);
    installed_ = true;
}

void CliShell::AppendLogLine(const std::string& line) {
    // The mark set by ExchangeLogOn is good for one line only, so the lines after it go to the
    // ordinary log again.
    if (exchangeLineNext_) {
        exchangeLineNext_ = false;
        output_.ExchangeLine(line);
        return;
    }
    output_.Log(line);
}

void CliShell::SetStatusLine(const std::string& text) {
    output_.Status(text, statusAsText_);
}

BoxAnswer CliShell::ShowBox(BoxKind kind, const std::string& text) {
    switch (kind) {
        case BoxKind::kQuestion:
        case BoxKind::kWarning:
            return AskYesNo(text) ? BoxAnswer::kYes : BoxAnswer::kNo;
        case BoxKind::kError:
            // The commands' own failures come back as their results; any
            // other is said at once rather than lost.
            output_.Warning(text);
            return BoxAnswer::kOk;
        case BoxKind::kInformation:
            output_.Log(text);
            return BoxAnswer::kOk;
    }
    return BoxAnswer::kOk;
}

bool CliShell::AskYesNo(const std::string& text) {
    if (questions_.yes) {
        output_.Answer(text, "yes", "y (--yes)");
        lastQuestion_ = QuestionOutcome::kYes;
        return true;
    }
    if (!questions_.terminal) {
        output_.Answer(text, "unasked", nullptr);
        lastQuestion_ = QuestionOutcome::kUnasked;
        return false;
    }
    output_.Prompt(text);
    const bool yes = ReadAnswer();
    output_.Answer(text, yes ? "yes" : "no", nullptr);
    lastQuestion_ = yes ? QuestionOutcome::kYes : QuestionOutcome::kNo;
    return yes;
}

bool CliShell::ReadAnswer() {
    // From the descriptor itself, looking for a stop signal between short
    // waits: Ctrl+C ends the wait for an answer, and then, as at the end of
    // input, the answer is No.
    std::string answer;
    for (;;) {
        if (StopSignalled()) {
            return false;
        }
        char c = 0;
        const int got = ReadByteWithin(questions_.inputFd, kAnswerPollMs, c);
        if (got == 0) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (c == '\n') {
            return IsYes(Trimmed(answer));
        }
        answer += c;
    }
}

void CliShell::StartProgress(int32_t maximum, const std::string& caption) {
    // Without the test a negative maximum would turn into a huge unsigned one.
    output_.StartProgress(caption, maximum > 0 ? static_cast<uint64_t>(maximum) : 0);
}

void CliShell::StepProgress(int32_t step) {
    if (step > 0) {
        output_.StepProgress(static_cast<uint64_t>(step));
    }
}

void CliShell::RunDueTick() {
    if (monitorTimerOn_ && Clock::now() >= nextTick_) {
        // Set before the tick runs, so that a Wait inside the tick does not find it due again.
        // Counting from now also means that missed ticks are not made up: 700 ms late still gives
        // one tick.
        nextTick_ = Clock::now() + kMonitorPeriod;
        MonitorTick();
    }
}

void CliShell::Wait(uint32_t milliseconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Ahead of the deadline test, so even Wait(0) runs a tick that is due.
        RunDueTick();
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return;
        }
        // With 50 ms to wait and a tick due in 30, this wakes at 30, ticks, then sleeps the other
        // 20.
        const Clock::time_point wake = monitorTimerOn_ ? std::min(deadline, nextTick_) : deadline;
        std::this_thread::sleep_until(wake);
    }
}

void CliShell::ProcessPendingEvents() {
    RunDueTick();
}

bool CliShell::ExchangeLogOn() const {
    exchangeLineNext_ = exchangeLog_;
    return exchangeLog_;
}

void CliShell::SetMonitorTimer(bool on) {
    // Like a window timer started anew: the next tick is a whole period away.
    monitorTimerOn_ = on;
    if (on) {
        nextTick_ = Clock::now() + kMonitorPeriod;
    }
}

void CliShell::ClearOutcome() {
    lastQuestion_ = QuestionOutcome::kNone;
}
