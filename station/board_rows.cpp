/*
 * Turns the state of bays and running counts into lines of terminal text. BayRowLines pads the
 * labels to one width and builds a BoardLine per row; RenderBoardLine later replaces control
 * characters, cuts the line and only then adds colour. CountUnitEnd feeds a StationTally, from
 * which TallyText derives the yield and the hourly rate. Nothing is kept between calls: the tally
 * and the rows belong to the caller.
 */
#include "station/board_rows.h"

#include <algorithm>
#include <tuple>

#include "base/control_characters.h"
#include "base/text_format.h"
#include "base/utf8.h"
#include "station/station_unit.h"
#include "texts/language.h"

namespace {

// Characters, not bytes: a label's width on the terminal.
std::size_t CharacterCount(const std::string& text) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        const std::size_t length = Utf8SequenceLength(text, at);
        // A length of 0 still steps one byte, so the loop always ends; that byte counts as one
        // character, as in FitToColumns.
        at += length == 0 ? 1 : length;
    }
    return characters;
}

const char* ColourCode(LineColour colour) {
    switch (colour) {
        case LineColour::kGreen:
            return "\x1b[32m";
        case LineColour::kRed:
            return "\x1b[31m";
        case LineColour::kNone:
            break;
    }
    return "";
}

// Only passed and failed rows use the marked part, the one RenderBoardLine may colour; every other
// state goes into the plain text after the label.
BoardLine RowLine(const BayRow& row, const std::string& label) {
    switch (row.state) {
        case BayState::kWaiting:
            return {label + SelectText(kTextBoardWaiting)};
        case BayState::kReading:
            return {label + SelectText(kTextBoardReading)};
        case BayState::kWriting:
            return {label + FormatText(SelectText(kTextBoardWriting), row.percent)};
        case BayState::kChecking:
            return {label + SelectText(kTextBoardChecking)};
        case BayState::kPassed:
            return {label, SelectText(kTextBoardPassed), LineColour::kGreen};
        case BayState::kFailed:
            return {label, FormatText(SelectText(kTextBoardFailed), row.reason.c_str()),
                    LineColour::kRed};
        case BayState::kSkipped:
            break;
    }
    return {label + FormatText(SelectText(kTextStationSkippedAs), row.reason.c_str())};
}

// A unit at work on a later attempt says which.
BoardLine WithAttempt(BoardLine line, int attempt) {
    if (attempt > 1) {
        line.text += FormatText(SelectText(kTextBoardAttempt), attempt);
    }
    return line;
}

}  // namespace

// Labels compare as strings, so "10" sorts before "2"; the port decides between equal labels.
bool BayRowBefore(const BayRow& a, const BayRow& b) {
    return std::tie(a.bay.label, a.bay.port) < std::tie(b.bay.label, b.bay.port);
}

void CountUnitEnd(StationTally& tally, UnitOutcome outcome, int attempt) {
    switch (outcome) {
        case UnitOutcome::kPassed:
            ++tally.passed;
            if (attempt <= 1) {
                ++tally.passedFirstAttempt;
            }
            break;
        case UnitOutcome::kSkipped:
            ++tally.skipped;
            break;
        case UnitOutcome::kFailed:
            ++tally.failed;
            break;
    }
}

std::optional<int> FirstPassYield(const StationTally& tally) {
    const int updated = tally.passed + tally.failed;
    if (updated <= 0) {
        return std::nullopt;
    }
    // Widened before multiplying so that the product cannot overflow an int. With 8 passed, 7 of
    // them at first, and 1 failed: 700 / 9 gives 77.
    return static_cast<int>(static_cast<int64_t>(tally.passedFirstAttempt) * 100 / updated);
}

int64_t UnitsPerHour(int ended, std::chrono::milliseconds elapsed) {
    const int64_t ms = elapsed.count();
    if (ms <= 0 || ended <= 0) {
        return 0;
    }
    constexpr int64_t kMsPerHour = 3'600'000;
    // Adding half the divisor rounds to nearest: 5 units in 420,000 ms are 18,210,000 / 420,000,
    // so 43, where plain division would give 42.
    return (static_cast<int64_t>(ended) * kMsPerHour + ms / 2) / ms;
}

bool ColourAllowed(bool terminal, const char* noColor, const char* term) {
    const bool noColorSet = noColor != nullptr && noColor[0] != '\0';
    const bool dumb = term != nullptr && std::string(term) == "dumb";
    return terminal && !noColorSet && !dumb;
}

std::string FitToColumns(const std::string& text, std::size_t columns) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Tested before the next character is taken, so a text of exactly `columns` characters
        // comes back whole and the cut falls between characters.
        if (characters == columns) {
            return text.substr(0, at);
        }
        const std::size_t length = Utf8SequenceLength(text, at);
        at += length == 0 ? 1 : length;
        ++characters;
    }
    return text;
}

std::string RenderBoardLine(const BoardLine& line, std::size_t columns, bool colour) {
    const std::string plain = ReplaceControlCharacters(line.text, false);
    const std::string whole =
        FitToColumns(plain + ReplaceControlCharacters(line.marked, false), columns);
    // `whole` is a prefix of plain plus marked, so a size no greater than plain's means the cut
    // left nothing to colour. The codes go in after the cut: they take no columns, and the reset
    // cannot be cut off.
    if (!colour || line.colour == LineColour::kNone || whole.size() <= plain.size()) {
        return whole;
    }
    return whole.substr(0, plain.size()) + ColourCode(line.colour) + whole.substr(plain.size()) +
           "\x1b[0m";
}

std::vector<BoardLine> BayRowLines(const std::vector<BayRow>& rows) {
    std::size_t widest = 0;
    for (const BayRow& row : rows) {
        widest = std::max(widest, CharacterCount(row.bay.label));
    }
    std::vector<BoardLine> lines;
    lines.reserve(rows.size());
    for (const BayRow& row : rows) {
        // `widest` is the maximum over these same rows, so the unsigned subtraction cannot wrap.
        // Labels of 2 and 6 characters get 6 and 2 spaces, and both states start after 8.
        const std::string label =
            row.bay.label + std::string(widest - CharacterCount(row.bay.label) + 2, ' ');
        lines.push_back(WithAttempt(RowLine(row, label), row.attempt));
    }
    return lines;
}

std::string TallyText(const StationTally& tally, std::chrono::milliseconds elapsed,
                      const std::optional<ServerCounts>& server) {
    const std::optional<int> yield = FirstPassYield(tally);
    // A dash stands in until a unit has passed or failed; skipped units alone give no yield.
    const std::string yieldText = yield ? FormatText("%d %%", *yield) : "-";
    std::string text =
        FormatText(SelectText(kTextBoardTally), tally.passed, tally.failed, tally.skipped,
                   yieldText.c_str(), static_cast<long long>(UnitsPerHour(tally.Ended(), elapsed)));
    if (server) {
        text +=
            FormatText(SelectText(kTextBoardServer), static_cast<unsigned long long>(server->sent),
                       static_cast<unsigned long long>(server->pending));
        if (server->away) {
            text += SelectText(kTextBoardServerAway);
        }
    }
    return text;
}
