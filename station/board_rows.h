// The operator's board as text: a row per bay (its label and what happens
// there), the tally of the station's units under them, each a line cut to
// the terminal's width with PASS and FAIL in colour. Pure functions: the
// board (station/station_board.h) keeps the state and draws.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a unit ended (station/station_unit.h), declared here alone: the
// board's text needs none of the unit's own headers.
enum class UnitOutcome;

// A bay: where a controller is plugged in. `port` is what the station knows
// it by, `label` what the operator reads.
struct BayName {
    std::string port;
    std::string label;
};

enum class BayState { kWaiting, kReading, kWriting, kChecking, kPassed, kFailed, kSkipped };

struct BayRow {
    BayName bay;
    BayState state = BayState::kWaiting;
    int percent = 0;     // kWriting: how much is written
    std::string reason;  // kFailed, kSkipped: why, on one line
    int attempt = 1;     // a unit at work: beyond 1 its row says which
};

// The rows in their stable order: by label, then by port.
bool BayRowBefore(const BayRow& a, const BayRow& b);

// What the line's server holds of this station's records.
struct ServerCounts {
    uint64_t sent = 0;
    uint64_t pending = 0;
    bool away = false;  // the last send did not reach it
};

// The station's units so far.
struct StationTally {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    // Of `passed`: those that passed on their first attempt.
    int passedFirstAttempt = 0;
    // Attempts that failed and were made again: each its own record, the
    // unit counted once, by how its last attempt ended.
    int retried = 0;
    int Ended() const { return passed + failed + skipped; }
};

// Counts a unit that ended with `outcome` on attempt `attempt` (1: the first).
void CountUnitEnd(StationTally& tally, UnitOutcome outcome, int attempt);

// Units passed on their first attempt of the units updated or failed, as a
// whole percent rounded down; none before the first. A skipped unit needed
// no update: it is neither.
std::optional<int> FirstPassYield(const StationTally& tally);

// Units ended per hour over `elapsed` since the station's start, rounded.
int64_t UnitsPerHour(int ended, std::chrono::milliseconds elapsed);

// Colour only on a terminal, never with NO_COLOR set to a non-empty value
// or TERM=dumb; `noColor` and `term` as the environment has them (nullptr:
// unset).
bool ColourAllowed(bool terminal, const char* noColor, const char* term);

enum class LineColour { kNone, kGreen, kRed };

// A line of the board: `text`, then `marked`, which may be in colour.
struct BoardLine {
    BoardLine() = default;
    // A plain line.
    BoardLine(std::string plain) : text(std::move(plain)) {}
    BoardLine(const char* plain) : text(plain) {}
    BoardLine(std::string plain, std::string coloured, LineColour shade)
        : text(std::move(plain)), marked(std::move(coloured)), colour(shade) {}
    std::string text;
    std::string marked;
    LineColour colour = LineColour::kNone;
};

// The line as written: control characters replaced, cut to `columns`
// characters (never inside one), the marked part between the colour's SGR
// codes when `colour` and any of it is left.
std::string RenderBoardLine(const BoardLine& line, std::size_t columns, bool colour);

// The rows as lines, their states in one column after the widest label.
std::vector<BoardLine> BayRowLines(const std::vector<BayRow>& rows);

// The tally line; the server's part only with `server`.
std::string TallyText(const StationTally& tally, std::chrono::milliseconds elapsed,
                      const std::optional<ServerCounts>& server);

// `text` cut to at most `columns` characters, so that a line never wraps.
std::string FitToColumns(const std::string& text, std::size_t columns);
