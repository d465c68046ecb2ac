/*
 * Routes what the command says to two streams: results, log lines and JSON events to standard
 * output, and progress, questions and warnings to standard error. In JSON mode Event writes the
 * objects and Line and Note stay silent. A terminal's progress bar leaves its line unfinished, so
 * the text writers call EndBarLine before their own output. StartProgress must precede
 * StepProgress, and Result closes any progress before it writes the outcome.
 */
#include "cli/output.h"

#include <algorithm>

#include "base/control_characters.h"
#include "base/progress_percent.h"
#include "cli/progress_text.h"

namespace {

// A terminal's bar is redrawn at most this often (and at every percent).
constexpr auto kBarRedraw = std::chrono::milliseconds(100);
// After a question on the terminal: No unless the answer is yes.
constexpr const char* kAnswerChoices = " [y/N] ";

// Text as the terminal is given it: whatever came from outside (a file
// name, a USB string) obeys nothing there. The program's own line breaks stay.
std::string Shown(const std::string& text) {
    return ReplaceControlCharacters(text, true);
}

}  // namespace

Output::Output(std::ostream& out, std::ostream& err, bool json, bool errIsTerminal)
    : out_(out), err_(err), json_(json), errIsTerminal_(errIsTerminal) {}

void Output::WriteOut(const std::string& line) {
    // Once a write has failed, outGone_ stays set and later lines are dropped.
    if (outGone_) {
        return;
    }
    out_ << line << '\n';
    // Flushed on every line so that a reader sees it at once and a failed write shows in the
    // stream's state right here.
    out_.flush();
    outGone_ = out_.fail();
}

void Output::EndBarLine() {
    if (barOpen_) {
        err_ << '\n';
        err_.flush();
        barOpen_ = false;
    }
}

void Output::Log(const std::string& line) {
    if (json_) {
        Event(JsonObject().Add("event", "log").Add("text", line));
        return;
    }
    EndBarLine();
    WriteOut(Shown(line));
}

// Goes to standard error in JSON mode too, which keeps standard output to one object per line.
void Output::ExchangeLine(const std::string& line) {
    EndBarLine();
    err_ << Shown(line) << '\n';
    err_.flush();
}

// Drops trailing dots, so "Reading." and "Reading..." count as the same status; a text of dots
// alone gives an empty key.
std::string Output::StatusKey(const std::string& text) const {
    const std::size_t end = text.find_last_not_of('.');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void Output::Status(const std::string& text, bool asText) {
    const std::string key = StatusKey(text);
    // statusShown_ lets a first status with an empty key through, which would otherwise equal the
    // initial lastStatus_.
    if (statusShown_ && key == lastStatus_) {
        return;
    }
    statusShown_ = true;
    // Remembered even when neither branch below writes it, so a repeat is dropped whatever asText
    // says.
    lastStatus_ = key;
    if (json_) {
        Event(JsonObject().Add("event", "status").Add("text", key));
    } else if (asText) {
        EndBarLine();
        WriteOut(Shown(key));
    }
}

void Output::Event(const JsonObject& event) {
    if (json_) {
        WriteOut(event.Text());
    }
}

void Output::Line(const std::string& text) {
    if (!json_) {
        EndBarLine();
        WriteOut(Shown(text));
    }
}

void Output::StartProgress(const std::string& caption, uint64_t total) {
    EndBarLine();
    caption_ = caption;
    progressTotal_ = total;
    progressDone_ = 0;
    progressRunning_ = true;
    // -1 matches no percentage, so the StepProgress(0) below draws the starting state at once.
    lastPercent_ = -1;
    progressStart_ = std::chrono::steady_clock::now();
    StepProgress(0);
}

void Output::StepProgress(uint64_t bytes) {
    if (!progressRunning_) {
        return;
    }
    progressDone_ += bytes;
    // Clamped for display only: 110 bytes done of 100 shows 100, while progressDone_ keeps the
    // true sum.
    const uint64_t shown = std::min(progressDone_, progressTotal_);
    const int percent = ProgressPercent(shown, progressTotal_);
    if (json_) {
        Event(JsonObject()
                  .Add("event", "progress")
                  .Add("caption", caption_)
                  .Add("bytes", static_cast<int64_t>(shown))
                  .Add("total", static_cast<int64_t>(progressTotal_))
                  .Add("percent", static_cast<int64_t>(percent)));
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (errIsTerminal_) {
        // A redraw is skipped only when the percentage is unchanged and the last one was under 100
        // ms ago. Nothing is lost, as the bytes were already added and the next draw shows them.
        if (percent == lastPercent_ && now - lastDraw_ < kBarRedraw) {
            return;
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - progressStart_).count();
        // Back to the line's start, the bar, and the rest of the old line cleared.
        err_ << '\r'
             << ProgressBarLine(caption_, shown, progressTotal_, static_cast<uint64_t>(elapsed))
             << "\x1b[K";
        err_.flush();
        barOpen_ = true;
        lastDraw_ = now;
    } else {
        // Integer division groups percentages into steps, and a line is printed only on entering a
        // new one. With a step of 10, for example, 20 prints and 21 to 29 do not.
        const int step = percent / kPlainLineStep;
        if (lastPercent_ >= 0 && step == lastPercent_ / kPlainLineStep) {
            return;
        }
        err_ << ProgressPlainLine(caption_, shown, progressTotal_) << '\n';
        err_.flush();
    }
    lastPercent_ = percent;
}

// Ends only the bar's line; progressRunning_ stays set, so a later StepProgress draws again.
// EndProgress is what makes further steps ignored.
void Output::HideProgress() {
    EndBarLine();
}

void Output::EndProgress() {
    progressRunning_ = false;
    EndBarLine();
}

void Output::Prompt(const std::string& question) {
    EndBarLine();
    err_ << Shown(question) << kAnswerChoices;
    err_.flush();
}

// The two outputs are independent: JSON mode records the answer as an event, and a non-null
// shownAnswer also writes question and answer to standard error.
void Output::Answer(const std::string& question, const char* answer, const char* shownAnswer) {
    if (json_) {
        Event(JsonObject().Add("event", "question").Add("text", question).Add("answer", answer));
    }
    if (shownAnswer != nullptr) {
        EndBarLine();
        err_ << Shown(question) << kAnswerChoices << shownAnswer << '\n';
        err_.flush();
    }
}

void Output::Warning(const std::string& text) {
    EndBarLine();
    err_ << Shown(text) << '\n';
    err_.flush();
}

void Output::Note(const std::string& text) {
    if (!json_) {
        Warning(text);
    }
}

void Output::Result(ExitCode code, const std::string& text, const JsonObject& extra) {
    EndProgress();
    std::string line = Shown(text);
    if (json_) {
        line = JsonObject()
                   .Add("event", "result")
                   .Add("code", static_cast<int64_t>(code))
                   .Add("text", text)
                   .Append(extra)
                   .Text();
    } else if (text.empty()) {
        return;
    }
    // JSON results go to standard output whatever the code, plain text only on success. A plain
    // failure, or a result standard output could not take, falls through to standard error.
    if (json_ || code == ExitCode::kSuccess) {
        WriteOut(line);
        if (!outGone_) {
            return;
        }
    }
    // A standard error that is gone too fails here, and nothing waits for it.
    err_ << line << '\n';
    err_.flush();
}
