#include "station/station_loop.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "base/progress_percent.h"
#include "base/text_format.h"
#include "device/version_text.h"
#include "history/history_outbox.h"
#include "link/bridges/bridge_list.h"
#include "station/station_report.h"
#include "station/station_retry.h"
#include "station/station_sender.h"
#include "texts/language.h"

namespace {

// The bridges are looked for as often as the window's monitor looks.
constexpr auto kLookInterval = std::chrono::milliseconds(200);
// The longest wait for a child's output: the board moves on meanwhile.
constexpr int kLongestWaitMs = 100;
// At the end, the longest wait for each of the last two sends to the
// line's server (a connection's timeout and a send, many times over).
constexpr std::chrono::milliseconds kLastSendWait{20000};
// How often the board's count of the records sent and pending is read
// again (besides after each unit): a count of the history's table is cheap,
// not free.
constexpr std::chrono::seconds kServerCountInterval{2};

// The bay a bridge is plugged into, as the board names it.
BayName BayOf(const BayNames& bays, const BridgeIdentity& bridge) {
    return {bridge.port, BayLabelOf(bays, bridge.port)};
}

// What a running unit shows on its bay's row.
BayState WorkOf(const StationUnit& unit) {
    // The update reads the controller again before its gauge starts; after
    // the last chunk it waits for the new firmware to run.
    if (!unit.Writing() || unit.BytesTotal() == 0) {
        return BayState::kReading;
    }
    return unit.BytesWritten() >= unit.BytesTotal() ? BayState::kChecking : BayState::kWriting;
}

BayState EndOf(UnitOutcome outcome) {
    switch (outcome) {
        case UnitOutcome::kPassed:
            return BayState::kPassed;
        case UnitOutcome::kSkipped:
            return BayState::kSkipped;
        case UnitOutcome::kFailed:
            break;
    }
    return BayState::kFailed;
}

class Station {
  public:
    Station(const StationSetup& setup, const FirmwareImage& image, std::string historyPath,
            std::optional<uint32_t> count, StationOutput& output, StationBoard& board,
            const std::function<bool()>& stopAsked)
        : setup_(setup),
          image_(image),
          historyPath_(std::move(historyPath)),
          count_(count),
          output_(output),
          board_(board),
          stopAsked_(stopAsked) {}

    // The records go to the line's server in the background.
    void SendToServer() {
        sender_.emplace(SenderSettings{setup_.program, historyPath_, setup_.childWords});
    }

    StationSummary Run();

  private:
    void LookForBridges();
    void StartUnit(const BridgeIdentity& bridge, uint32_t attempt);
    // The bays whose bridge did not come back for its retry: their units failed.
    void EndRetries(const std::vector<std::string>& ports);
    bool Running(const std::string& path) const;
    bool TakesNewUnits() const;
    void WaitForOutput(std::chrono::steady_clock::time_point until) const;
    // Reads every unit's children; reports and counts the units that ended.
    void PumpUnits();
    // Draws the board; `last`: at once and for the last time, as the station ends.
    void ShowBoard(bool last);
    // What the line's server holds of the history, for the board: read
    // again after each unit and every few seconds.
    void CountServerRecords(std::chrono::steady_clock::time_point now);
    // The last sends to the line's server, and what is left pending.
    void FinishSending(StationSummary& summary);
    StationSummary Summary() const;

    const StationSetup& setup_;
    const FirmwareImage& image_;
    std::string historyPath_;
    std::optional<uint32_t> count_;
    StationOutput& output_;
    StationBoard& board_;
    const std::function<bool()>& stopAsked_;

    std::vector<std::unique_ptr<StationUnit>> units_;
    // Bridges whose unit has ended: not taken again until they are unplugged.
    std::set<std::string> done_;
    // Bridges seen unplugged while their unit's update ran: what is there
    // once it ends is another controller.
    std::set<std::string> leftWhileRunning_;
    // Bays whose unit failed for the link and is made again.
    RetryQueue retries_;
    uint32_t started_ = 0;
    bool stopping_ = false;
    // A unit's record could not be written.
    bool recordLost_ = false;
    StationTally tally_;
    std::optional<StationSender> sender_;
    std::chrono::steady_clock::time_point nextServerCount_{};
};

bool Station::Running(const std::string& path) const {
    return std::any_of(units_.begin(), units_.end(),
                       [&path](const auto& unit) { return unit->Bridge().path == path; });
}

bool Station::TakesNewUnits() const {
    return !stopping_ && !recordLost_ && (!count_ || started_ < *count_);
}

void Station::StartUnit(const BridgeIdentity& bridge, uint32_t attempt) {
    UnitBay bay{BayLabelOf(setup_.bays, bridge.port), bridge.port};
    units_.push_back(std::make_unique<StationUnit>(bridge, setup_, std::move(bay), attempt));
    units_.back()->Begin();
}

void Station::EndRetries(const std::vector<std::string>& ports) {
    for (std::size_t i = 0; i < ports.size(); ++i) {
        CountUnitEnd(tally_, UnitOutcome::kFailed, 1);
    }
}

void Station::LookForBridges() {
    std::vector<BridgeIdentity> present;
    if (FindPresentBridges(present) != LinkResult::kOk) {
        return;  // bound at the start; nothing is taken while it fails
    }
    // A bridge on a port that is none of the station's bays is another
    // station's: never read, never recorded.
    std::erase_if(present, [this](const BridgeIdentity& bridge) {
        return !TakesPort(setup_.bays, bridge.port);
    });
    const auto absent = [&present](const std::string& path) {
        return std::none_of(present.begin(), present.end(),
                            [&path](const BridgeIdentity& bridge) { return bridge.path == path; });
    };
    std::erase_if(done_, absent);
    std::vector<BayName> bays;
    for (const BridgeIdentity& bridge : present) {
        bays.push_back(BayOf(setup_.bays, bridge));
    }
    board_.SeeBays(bays);
    // Gone once its controller was read: what comes back is another one.
    // Gone while it is read, the read is made again (and reads what is there).
    for (const auto& unit : units_) {
        if (unit->Writing() && absent(unit->Bridge().path)) {
            leftWhileRunning_.insert(unit->Bridge().path);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    EndRetries(retries_.TakeExpired(now));
    for (const BridgeIdentity& bridge : present) {
        if (done_.count(bridge.path) != 0 || Running(bridge.path)) {
            continue;
        }
        // The same bay's next attempt, whatever the count: it is no new unit.
        if (const std::optional<uint32_t> attempt = retries_.Take(bridge.port, now)) {
            StartUnit(bridge, *attempt);
            continue;
        }
        if (!TakesNewUnits() || retries_.Waiting(bridge.port)) {
            continue;
        }
        StartUnit(bridge, 1);
        ++started_;
    }
}

void Station::WaitForOutput(std::chrono::steady_clock::time_point until) const {
    std::vector<OutputWaitable> waitables;
    for (const auto& unit : units_) {
        const std::vector<OutputWaitable> own = unit->OutputFds();
        waitables.insert(waitables.end(), own.begin(), own.end());
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    const int timeout = static_cast<int>(std::clamp<long long>(left, 0, kLongestWaitMs));
    ::WaitForOutput(waitables, timeout);
}

void Station::PumpUnits() {
    for (auto unit = units_.begin(); unit != units_.end();) {
        (*unit)->Pump(stopping_);
        if (!(*unit)->Ended()) {
            ++unit;
            continue;
        }
        board_.Clear();
        const UnitReport report =
            ReportUnit(**unit, image_, setup_.sha256, historyPath_, setup_.stationName, output_);
        if (!report.recorded && !recordLost_) {
            // What cannot be recorded is not done: no new unit.
            recordLost_ = true;
            output_.Warning(SelectText(kTextStationHistoryLost));
        }
        // Its record is pending now: the server's count is read again.
        nextServerCount_ = {};
        // A unit counted failed for its lost record says so on its row; a
        // failed attempt's FAIL stays until the next attempt starts.
        const UnitResult& result = (*unit)->Result();
        const UnitBay& unitBay = (*unit)->Bay();
        board_.ShowEnd(
            {unitBay.port, unitBay.label}, EndOf(report.counted),
            report.counted == result.outcome ? result.text : SelectText(kTextBoardNotRecorded));
        const std::string& path = (*unit)->Bridge().path;
        const bool left = leftWhileRunning_.erase(path) != 0;
        if (report.counted == UnitOutcome::kFailed && report.recorded && !stopping_ &&
            RetriesAfter((*unit)->Result().code, (*unit)->Attempt(), setup_.retries)) {
            // Made again on the same bay, at once or once its bridge is back.
            ++tally_.retried;
            const UnitBay& bay = (*unit)->Bay();
            const uint32_t next = (*unit)->Attempt() + 1;
            retries_.Add(bay.port, next, std::chrono::steady_clock::now());
            output_.Line(FormatText(SelectText(kTextStationRetry), setup_.stationName.c_str(),
                                    bay.label.c_str(), bay.port.c_str(), next, setup_.retries + 1));
            output_.Event(
                JsonObject()
                    .Add("event", "retry")
                    .Add("station", setup_.stationName)
                    .Add("bay", JsonObject().Add("label", bay.label).Add("port", bay.port))
                    .Add("attempt", static_cast<int64_t>(next))
                    .Add("attempts", static_cast<int64_t>(setup_.retries + 1)));
        } else {
            CountUnitEnd(tally_, report.counted, static_cast<int>((*unit)->Attempt()));
            if (!left) {
                done_.insert(path);
            }
        }
        unit = units_.erase(unit);
    }
}

void Station::ShowBoard(bool last) {
    std::string heading;
    if (!stopping_ && !recordLost_ && !last) {
        const uint16_t version = HeaderAppVersion(image_.header);
        const std::string name = std::filesystem::path(image_.path).filename().string();
        heading =
            FormatText(SelectText(kTextStationWaiting), name.c_str(), VersionText(version).c_str());
    }
    board_.SetHeading(std::move(heading));
    board_.SetTally(tally_);
    for (const auto& unit : units_) {
        board_.ShowWork({unit->Bay().port, unit->Bay().label}, WorkOf(*unit),
                        ProgressPercent(unit->BytesWritten(), unit->BytesTotal()),
                        static_cast<int>(unit->Attempt()));
    }
    board_.ShowBays(last);
}

StationSummary Station::Summary() const {
    const std::string counts =
        FormatText(SelectText(kTextStationSummary), tally_.passed, tally_.failed, tally_.skipped);
    StationSummary result;
    if (stopping_) {
        result = {ExitCode::kInterrupted,
                  FormatText(SelectText(kTextStationInterrupted), counts.c_str()),
                  {}};
    } else if (tally_.failed > 0) {
        result = {ExitCode::kUnitsFailed, counts, {}};
    } else {
        result = {ExitCode::kSuccess, counts, {}};
    }
    result.extra.Add("passed", static_cast<int64_t>(tally_.passed))
        .Add("failed", static_cast<int64_t>(tally_.failed))
        .Add("skipped", static_cast<int64_t>(tally_.skipped))
        .Add("retried", static_cast<int64_t>(tally_.retried))
        .Add("interrupted", stopping_);
    return result;
}

StationSummary Station::Run() {
    // The named bays have their rows from the start, plugged in or not.
    std::vector<BayName> named;
    for (const auto& [port, label] : setup_.bays.labels) {
        named.push_back({port, label});
    }
    board_.NameBays(named);
    auto nextLook = std::chrono::steady_clock::now();
    for (;;) {
        if (!stopping_ && stopAsked_()) {
            // No new unit; each running update stops before its next chunk
            // (its process has a group of its own: the terminal's Ctrl+C
            // reached the station alone).
            stopping_ = true;
            bool allAsked = true;
            for (const auto& unit : units_) {
                allAsked = unit->StopUpdate() && allAsked;
            }
            board_.Clear();
            output_.Warning(SelectText(kTextStationStopping));
            if (!allAsked) {
                output_.Warning(SelectText(kTextStationStopNotPassed));
            }
        }
        if (!stopping_ && !recordLost_ && std::chrono::steady_clock::now() >= nextLook) {
            LookForBridges();
            nextLook = std::chrono::steady_clock::now() + kLookInterval;
        }
        PumpUnits();
        if (stopping_ || recordLost_) {
            // No attempt begins any more: the units that waited for one failed.
            EndRetries(retries_.TakeAll());
        }
        if (sender_) {
            sender_->Tick(std::chrono::steady_clock::now());
            CountServerRecords(std::chrono::steady_clock::now());
        }
        const bool countReached = count_ && static_cast<uint32_t>(tally_.Ended()) >= *count_;
        if (units_.empty() && (stopping_ || countReached || recordLost_)) {
            break;
        }
        ShowBoard(false);
        // While stopping, only the units' ends are awaited.
        WaitForOutput(stopping_ ? std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(kLongestWaitMs)
                                : nextLook);
    }
    StationSummary summary = Summary();
    // The last sends say what they did below the units' lines; the last
    // board, with the server's last counts, then stays on the screen above
    // the summary.
    board_.Clear();
    FinishSending(summary);
    nextServerCount_ = {};
    CountServerRecords(std::chrono::steady_clock::now());
    ShowBoard(true);
    board_.Leave();
    return summary;
}

void Station::CountServerRecords(std::chrono::steady_clock::time_point now) {
    if (!sender_ || !board_.Shown() || now < nextServerCount_) {
        return;
    }
    nextServerCount_ = now + kServerCountInterval;
    OutboxTally tally;
    if (CountPending(historyPath_, tally).Ok()) {
        board_.SetServer(ServerCounts{tally.sent, tally.pending, sender_->LastFailed()});
    }
}

void Station::FinishSending(StationSummary& summary) {
    if (!sender_) {
        return;
    }
    const uint64_t pending = sender_->Finish(kLastSendWait);
    if (pending == 0) {
        output_.Line(SelectText(kTextServerAllSent));
    } else {
        output_.Warning(FormatText(SelectText(kTextServerPendingLeft),
                                   static_cast<unsigned long long>(pending)));
    }
    summary.extra.Add("server_pending", static_cast<int64_t>(pending));
}

}  // namespace

StationSummary RunStationLoop(const StationSettings& settings, const FirmwareImage& image,
                              StationOutput& output, StationBoard& board,
                              const std::function<bool()>& stopAsked) {
    // The file first, what is known of it below.
    ReportFile(image, settings.setup.sha256, output);
    for (const std::string& line : settings.fileLines) {
        output.Line(line);
    }
    for (const JsonObject& event : settings.fileEvents) {
        output.Event(event);
    }
    Station station(settings.setup, image, settings.historyPath, settings.count, output, board,
                    stopAsked);
    if (settings.sendToServer) {
        station.SendToServer();
    }
    return station.Run();
}
