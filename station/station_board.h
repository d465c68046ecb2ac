// A station's live lines on a terminal: one per controller at work, each
// rewritten in place as its update goes on, under a line that says what the
// station waits for. Other output goes above them: the board is taken away
// first and drawn again after.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

class StationBoard {
  public:
    // Draws nothing unless `terminal`; `columns`: the terminal's width.
    StationBoard(std::ostream& err, bool terminal, int columns);

    // Shows `lines` in place of the lines shown before; at most ten times a
    // second unless `now`.
    void Show(const std::vector<std::string>& lines, bool now);
    // Takes the lines away; the next Show draws them again.
    void Clear();

  private:
    std::ostream& err_;
    bool terminal_;
    std::size_t columns_;
    int shown_ = 0;
    std::vector<std::string> lastLines_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// `text` cut to at most `columns` characters, so that a line never wraps.
std::string FitToColumns(const std::string& text, std::size_t columns);
