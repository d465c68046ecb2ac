#include "station/station_board.h"

#include <algorithm>

namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);
// A terminal too narrow to tell: the common width.
constexpr int kDefaultColumns = 80;

}  // namespace

StationBoard::StationBoard(std::ostream& err, BoardTerminal terminal,
                           std::chrono::steady_clock::time_point start)
    : err_(err), terminal_(std::move(terminal)), start_(start) {}

StationBoard::StationBoard(std::ostream& err, bool terminal, int columns)
    : StationBoard(err, BoardTerminal{terminal, false, [columns] { return columns; }},
                   std::chrono::steady_clock::now()) {}

std::size_t StationBoard::Columns() const {
    const int columns = terminal_.columns ? terminal_.columns() : 0;
    // The last column left free: a line that fills it would move the
    // cursor on at once on some terminals.
    return static_cast<std::size_t>(columns > 1 ? columns - 1 : kDefaultColumns - 1);
}

BayRow& StationBoard::RowOf(const BayName& bay) {
    BayRow& row = rows_[bay.port];
    row.bay = bay;
    return row;
}

void StationBoard::SetHeading(std::string text) {
    heading_ = std::move(text);
}

void StationBoard::NameBays(const std::vector<BayName>& bays) {
    for (const BayName& bay : bays) {
        RowOf(bay);
    }
}

void StationBoard::SeeBays(const std::vector<BayName>& present) {
    for (const BayName& bay : present) {
        RowOf(bay);
    }
    for (auto& [port, row] : rows_) {
        const bool plugged = std::any_of(present.begin(), present.end(),
                                         [&](const BayName& bay) { return bay.port == port; });
        const bool ended = row.state == BayState::kPassed || row.state == BayState::kFailed ||
                           row.state == BayState::kSkipped;
        if (!plugged && ended) {
            row.state = BayState::kWaiting;
            row.reason.clear();
        }
    }
}

void StationBoard::ShowWork(const BayName& bay, BayState state, int percent, int attempt) {
    BayRow& row = RowOf(bay);
    row.state = state;
    row.percent = percent;
    row.attempt = attempt;
    row.reason.clear();
}

void StationBoard::ShowEnd(const BayName& bay, BayState state, std::string reason) {
    BayRow& row = RowOf(bay);
    row.state = state;
    row.reason = std::move(reason);
    // An end says no attempt: it is the unit's.
    row.attempt = 1;
}

void StationBoard::SetTally(const StationTally& tally) {
    tally_ = tally;
}

void StationBoard::SetServer(std::optional<ServerCounts> counts) {
    server_ = counts;
}

void StationBoard::ShowBays(bool now) {
    if (!terminal_.on) {
        return;
    }
    std::vector<BayRow> rows;
    rows.reserve(rows_.size());
    for (const auto& [port, row] : rows_) {
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), BayRowBefore);
    std::vector<BoardLine> lines;
    if (!heading_.empty()) {
        lines.emplace_back(heading_);
    }
    for (BoardLine& line : BayRowLines(rows)) {
        lines.push_back(std::move(line));
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    lines.emplace_back(TallyText(tally_, elapsed, server_));
    Show(lines, now);
}

void StationBoard::Show(const std::vector<BoardLine>& lines, bool now) {
    if (!terminal_.on) {
        return;
    }
    const std::size_t columns = Columns();
    std::string body;
    for (const BoardLine& line : lines) {
        body += '\r';
        body += RenderBoardLine(line, columns, terminal_.colour);
        body += "\x1b[K\n";
    }
    if (body == lastBody_ && shown_ == static_cast<int>(lines.size())) {
        return;
    }
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - lastDraw_ < kRedraw) {
        return;
    }
    std::string text;
    if (shown_ > 0) {
        text += "\r\x1b[" + std::to_string(shown_) + "A";
    }
    // Lines of an earlier, longer board below the new one go.
    text += body + "\x1b[J";
    err_ << text;
    err_.flush();
    shown_ = static_cast<int>(lines.size());
    lastBody_ = std::move(body);
    lastDraw_ = time;
}

void StationBoard::Clear() {
    if (!terminal_.on || shown_ == 0) {
        return;
    }
    err_ << "\r\x1b[" << shown_ << "A\x1b[J";
    err_.flush();
    shown_ = 0;
    lastBody_.clear();
}

void StationBoard::Leave() {
    shown_ = 0;
    lastBody_.clear();
}
