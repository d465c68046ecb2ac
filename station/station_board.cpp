#include "station/station_board.h"

#include "base/control_characters.h"
#include "base/utf8.h"

namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);
// A terminal too narrow to tell: the common width.
constexpr int kDefaultColumns = 80;

}  // namespace

std::string FitToColumns(const std::string& text, std::size_t columns) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (characters == columns) {
            return text.substr(0, at);
        }
        const std::size_t length = Utf8SequenceLength(text, at);
        at += length == 0 ? 1 : length;
        ++characters;
    }
    return text;
}

StationBoard::StationBoard(std::ostream& err, bool terminal, int columns)
    : err_(err),
      terminal_(terminal),
      // The last column left free: a line that fills it would move the
      // cursor on at once on some terminals.
      columns_(static_cast<std::size_t>(columns > 1 ? columns - 1 : kDefaultColumns - 1)) {}

void StationBoard::Show(const std::vector<std::string>& lines, bool now) {
    if (!terminal_) {
        return;
    }
    const auto time = std::chrono::steady_clock::now();
    if (lines == lastLines_ && shown_ == static_cast<int>(lines.size())) {
        return;
    }
    if (!now && time - lastDraw_ < kRedraw) {
        return;
    }
    std::string text;
    if (shown_ > 0) {
        text += "\r\x1b[" + std::to_string(shown_) + "A";
    }
    for (const std::string& line : lines) {
        text += '\r';
        text += FitToColumns(ReplaceControlCharacters(line, false), columns_);
        text += "\x1b[K\n";
    }
    // Lines of units that ended, below the new ones.
    text += "\x1b[J";
    err_ << text;
    err_.flush();
    shown_ = static_cast<int>(lines.size());
    lastLines_ = lines;
    lastDraw_ = time;
}

void StationBoard::Clear() {
    if (!terminal_ || shown_ == 0) {
        return;
    }
    err_ << "\r\x1b[" << shown_ << "A\x1b[J";
    err_.flush();
    shown_ = 0;
    lastLines_.clear();
}
