// Everything the command line prints. As text: the log and results on
// standard output, errors, questions, progress and the communication log on
// standard error. With --json: one object a line on standard output (events,
// progress, the final result); the communication log stays on standard error.
// A standard output that fails a write (a closed pipe, a hung-up terminal) is
// gone: nothing more goes there, and the final result goes to standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "base/json.h"
#include "contract/exit_code.h"

class Output {
  public:
    Output(std::ostream& out, std::ostream& err, bool json, bool errIsTerminal);

    bool Json() const { return json_; }
    // A write to standard output failed: nothing more goes there.
    bool OutGone() const { return outGone_; }

    // A line of the activity log, as the window's log pane shows it.
    void Log(const std::string& line);
    // A line of the communication log.
    void ExchangeLine(const std::string& line);
    // The status line; repeated texts (also those that differ only in the
    // monitor's row of dots) are written once. As text only when `asText`.
    void Status(const std::string& text, bool asText);
    // An event of the JSON stream (nothing as text).
    void Event(const JsonObject& event);
    // A line on standard output as text (nothing with --json).
    void Line(const std::string& text);

    void StartProgress(const std::string& caption, uint64_t total);
    void StepProgress(uint64_t bytes);
    // The monitor hid the gauge; a later step shows it again.
    void HideProgress();
    void EndProgress();
    uint64_t ProgressDone() const { return progressDone_; }

    // The question's text and its prompt, as text on standard error.
    void Prompt(const std::string& question);
    // How a question was answered: "yes", "no" or "unasked".
    void Answer(const std::string& question, const char* answer, const char* shownAnswer);

    // The final word: as text on standard output for success, else on
    // standard error; with --json the last object, carrying the code and
    // the members of `extra`. On standard error when standard output is gone.
    void Result(ExitCode code, const std::string& text, const JsonObject& extra = {});
    // A warning that must not go unseen: on standard error, whatever the mode.
    void Warning(const std::string& text);
    // A word for the person at the terminal (the program is waiting, say):
    // on standard error as text; nothing with --json, where a status event
    // says it.
    void Note(const std::string& text);

  private:
    // A line on standard output while it is there.
    void WriteOut(const std::string& line);
    void EndBarLine();
    std::string StatusKey(const std::string& text) const;

    std::ostream& out_;
    std::ostream& err_;
    bool json_;
    bool errIsTerminal_;
    bool outGone_ = false;

    std::string lastStatus_;
    bool statusShown_ = false;

    std::string caption_;
    uint64_t progressTotal_ = 0;
    uint64_t progressDone_ = 0;
    bool progressRunning_ = false;
    bool barOpen_ = false;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point progressStart_;
    std::chrono::steady_clock::time_point lastDraw_;
};
