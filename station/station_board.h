// The operator's board on a terminal: under a line that says what the
// station waits for, a fixed row per bay in a stable order and the tally,
// rewritten in place at most ten times a second. A unit's PASS or FAIL
// stays on its bay's row until its bridge is unplugged or the next unit
// starts there. Other output goes above the board: it is taken away first
// and drawn again after. Off a terminal it draws nothing.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "station/board_rows.h"

// Where the board is drawn.
struct BoardTerminal {
    bool on = false;      // the output is a terminal: nothing is drawn otherwise
    bool colour = false;  // PASS and FAIL in colour
    // The terminal's width, read at every draw (a resized terminal is drawn
    // to its new width); 0 or none: the common width.
    std::function<int()> columns;
};

class StationBoard {
  public:
    // `start`: the station's start on the monotonic clock, for the units per hour.
    StationBoard(std::ostream& err, BoardTerminal terminal,
                 std::chrono::steady_clock::time_point start);
    // A terminal without colour, `columns` wide, from now.
    StationBoard(std::ostream& err, bool terminal, int columns);

    // Whether anything is drawn (the output is a terminal): what only the
    // board shows need not be worked out otherwise.
    bool Shown() const { return terminal_.on; }

    // What the station waits for, the first line; empty: none.
    void SetHeading(std::string text);
    // Bays the station knows by name: each has a row from now on, waiting
    // until a bridge is plugged in there.
    void NameBays(const std::vector<BayName>& bays);
    // The bays whose bridge is plugged in: each has a row from now on. A bay
    // not among them has no controller: what its last unit ended with goes.
    void SeeBays(const std::vector<BayName>& present);
    // What the unit on `bay` does now (reading, writing, checking), on its
    // attempt `attempt` (1: the first).
    void ShowWork(const BayName& bay, BayState state, int percent, int attempt);
    // How the unit on `bay` ended, and why (failed, skipped).
    void ShowEnd(const BayName& bay, BayState state, std::string reason);
    void SetTally(const StationTally& tally);
    // What the line's server holds; none: no server, nothing said of one.
    void SetServer(std::optional<ServerCounts> counts);

    // Draws the board as it stands; at most ten times a second unless `now`.
    void ShowBays(bool now);
    // Shows `lines` in place of the lines shown before; at most ten times a
    // second unless `now`.
    void Show(const std::vector<BoardLine>& lines, bool now);
    // Takes the lines away; the next Show draws them again.
    void Clear();
    // Leaves the lines shown where they are: what is written next goes
    // below them.
    void Leave();

  private:
    BayRow& RowOf(const BayName& bay);
    std::size_t Columns() const;

    std::ostream& err_;
    BoardTerminal terminal_;
    std::chrono::steady_clock::time_point start_;
    int shown_ = 0;
    std::string lastBody_;  // the lines as last drawn
    std::chrono::steady_clock::time_point lastDraw_{};

    std::string heading_;
    std::map<std::string, BayRow> rows_;  // by port
    StationTally tally_;
    std::optional<ServerCounts> server_;
};
