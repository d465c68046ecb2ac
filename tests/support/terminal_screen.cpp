/*
 * Replays a program's terminal output into rows of cells, so that tests can ask for a line's text
 * or colour. Feed splits the bytes into characters, which go to Put, and escape sequences, which
 * go to Control; both work at the cursor (row_, column_) with the current colour_. Bytes that do
 * not yet make a whole character or sequence wait in pending_ for the next Feed. Rows and cells
 * are stored only once reached, so the cursor may stand past the stored ones.
 */
#include "tests/support/terminal_screen.h"

#include <algorithm>
#include <sstream>

namespace {

// The numbers of a sequence's parameters ("3;1"); an empty one is 0.
std::vector<int> Numbers(const std::string& parameters) {
    std::vector<int> numbers;
    std::istringstream in(parameters);
    for (std::string part; std::getline(in, part, ';');) {
        numbers.push_back(part.empty() ? 0 : std::stoi(part));
    }
    // getline yields nothing for an empty string, so a bare "m" still gives {0}, and Control can
    // read numbers[0].
    if (numbers.empty()) {
        numbers.push_back(0);
    }
    return numbers;
}

// Bytes of the UTF-8 character that `lead` starts.
std::size_t CharacterBytes(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

}  // namespace

// The cursor may have moved below the stored rows; the missing ones are added empty. A later call
// may move the storage, so the reference must not be kept.
std::vector<TerminalScreen::Cell>& TerminalScreen::Row() {
    if (rows_.size() <= row_) {
        rows_.resize(row_ + 1);
    }
    return rows_[row_];
}

void TerminalScreen::Put(const std::string& character) {
    // The wrap waits for the next character: with 80 columns the 80th leaves column_ at 80, and
    // only an 81st starts a new row. A line that just fills the row does not count as wrapped.
    if (column_ >= columns_) {
        wrapped_ = true;
        ++row_;
        column_ = 0;
    }
    std::vector<Cell>& row = Row();
    // Cells skipped by a cursor move are filled with default blanks.
    if (row.size() <= column_) {
        row.resize(column_ + 1);
    }
    row[column_] = {character, colour_};
    ++column_;
}

void TerminalScreen::Control(char final, const std::string& parameters) {
    const std::vector<int> numbers = Numbers(parameters);
    // A missing or zero count moves by one, as terminals do.
    const std::size_t count = static_cast<std::size_t>(std::max(numbers[0], 1));
    switch (final) {
        case 'A':
            // The indexes are unsigned, so the move stops at 0 instead of going below it.
            row_ -= std::min(row_, count);
            break;
        case 'B':
            row_ += count;
            break;
        case 'C':
            column_ = std::min(column_ + count, columns_);
            break;
        case 'D':
            column_ -= std::min(column_, count);
            break;
        case 'K':
            // Erased cells are dropped, not blanked: "abcdef" with the cursor at column 2 becomes
            // "ab".
            if (Row().size() > column_) {
                Row().resize(column_);
            }
            break;
        case 'J':
            if (Row().size() > column_) {
                Row().resize(column_);
            }
            if (rows_.size() > row_ + 1) {
                rows_.resize(row_ + 1);
            }
            break;
        case 'm':
            // One sequence may carry several numbers; others are passed over, so "1;32" sets
            // colour 32.
            for (const int number : numbers) {
                if (number == 0 || number == 39) {
                    colour_ = 0;
                } else if (number >= 30 && number <= 37) {
                    colour_ = number;
                }
            }
            break;
        default:
            break;  // not a move the program makes
    }
}

void TerminalScreen::Feed(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t at = 0;
    while (at < pending_.size()) {
        const char byte = pending_[at];
        if (byte == '\x1b') {
            if (at + 1 >= pending_.size()) {
                // Leaving the loop keeps `at` on the escape byte, so the erase at the end spares
                // the unfinished sequence.
                break;
            }
            if (pending_[at + 1] != '[') {
                at += 2;
                continue;
            }
            std::size_t end = at + 2;
            // The final byte lies between 0x40 and 0x7e. For "\x1b[31m" it is 'm', and the
            // parameters are "31".
            while (end < pending_.size() && (pending_[end] < 0x40 || pending_[end] > 0x7e)) {
                ++end;
            }
            if (end >= pending_.size()) {
                break;
            }
            Control(pending_[end], pending_.substr(at + 2, end - at - 2));
            at = end + 1;
        } else if (byte == '\r') {
            column_ = 0;
            ++at;
        } else if (byte == '\n') {
            // A line feed keeps the column; only a carriage return resets it. The row is created
            // at once so that Lines() counts it even when nothing is written there.
            ++row_;
            Row();
            ++at;
        } else if (static_cast<unsigned char>(byte) < 0x20) {
            ++at;
        } else {
            const std::size_t length = CharacterBytes(static_cast<unsigned char>(byte));
            if (at + length > pending_.size()) {
                break;
            }
            Put(pending_.substr(at, length));
            at += length;
        }
    }
    pending_.erase(0, at);
}

void TerminalScreen::Resize(std::size_t columns) {
    columns_ = columns;
    for (std::vector<Cell>& row : rows_) {
        if (row.size() > columns) {
            row.resize(columns);
        }
    }
    column_ = std::min(column_, columns);
}

std::vector<std::string> TerminalScreen::Lines() const {
    std::vector<std::string> lines;
    for (const std::vector<Cell>& row : rows_) {
        std::string line;
        for (const Cell& cell : row) {
            line += cell.character;
        }
        // For a blank line find_last_not_of gives npos, and npos + 1 is 0, so the whole text goes.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

std::string TerminalScreen::LineStarting(const std::string& start) const {
    const std::vector<std::string> lines = Lines();
    const auto found = std::find_if(lines.rbegin(), lines.rend(),
                                    [&start](const auto& line) { return line.starts_with(start); });
    return found == lines.rend() ? std::string() : *found;
}

int TerminalScreen::ColourOf(const std::string& start, const std::string& part) const {
    for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
        std::string line;
        std::vector<std::size_t> cellAt;  // the cell where each byte of `line` starts
        for (std::size_t cell = 0; cell < row->size(); ++cell) {
            // find() counts bytes while colours belong to cells: after a two-byte character in
            // cell 0, byte 2 belongs to cell 1.
            cellAt.insert(cellAt.end(), (*row)[cell].character.size(), cell);
            line += (*row)[cell].character;
        }
        if (!line.starts_with(start)) {
            continue;
        }
        // The search begins after `start`, and only in this last matching row; an earlier row is
        // not tried when `part` is missing here.
        const std::size_t found = line.find(part, start.size());
        return found == std::string::npos ? -1 : (*row)[cellAt[found]].colour;
    }
    return -1;
}
