#include "station/station_sender.h"

#include <algorithm>

#include "history/history_outbox.h"

namespace {

constexpr std::chrono::seconds kShortestDelay{10};
constexpr std::chrono::seconds kLongestDelay{80};
constexpr int kPollMs = 50;

}  // namespace

std::chrono::seconds NextSendDelay(uint32_t failuresInARow) {
    const uint32_t doublings = std::min<uint32_t>(failuresInARow, 3);
    return std::min(kLongestDelay, kShortestDelay * (1 << doublings));
}

StationSender::StationSender(SenderSettings settings) : settings_(std::move(settings)) {}

bool StationSender::StartSend() {
    std::vector<std::string> words = {"history", "--sync", "--json", "--history",
                                      settings_.historyPath};
    words.insert(words.end(), settings_.childWords.begin(), settings_.childWords.end());
    ++tries_;
    running_ = child_.Start(settings_.program, words);
    if (!running_) {
        ++failuresInARow_;
    }
    return running_;
}

void StationSender::Reap(Clock::time_point now) {
    if (!running_) {
        return;
    }
    std::vector<std::string> lines;
    child_.ReadOutput(lines);  // the counts are the history's to tell
    if (!child_.OutputEnded()) {
        return;
    }
    const ChildEnd end = child_.Wait();
    running_ = false;
    failuresInARow_ = end.exited && end.exitCode == 0 ? 0 : failuresInARow_ + 1;
    // The next try counts from this one's end.
    next_ = now + NextSendDelay(failuresInARow_);
}

void StationSender::Tick(Clock::time_point now) {
    Reap(now);
    if (running_ || now < next_) {
        return;
    }
    // Nothing pending, nothing started: the file is looked at once a while.
    next_ = now + NextSendDelay(0);
    OutboxTally tally;
    if (CountPending(settings_.historyPath, tally).Ok() && tally.pending == 0) {
        return;
    }
    if (!StartSend()) {
        next_ = now + NextSendDelay(failuresInARow_);
    }
}

void StationSender::AwaitSend(std::chrono::milliseconds longest) {
    const auto deadline = Clock::now() + longest;
    bool stopped = false;
    while (running_) {
        WaitForOutput(child_.OutputFds(), kPollMs);
        Reap(Clock::now());
        if (running_ && !stopped && Clock::now() >= deadline) {
            // A server that answers nothing: the send is given up, its
            // records stay pending.
            child_.Kill();
            stopped = true;
        }
    }
}

uint64_t StationSender::Finish(std::chrono::milliseconds longest) {
    AwaitSend(longest);
    OutboxTally tally;
    if (CountPending(settings_.historyPath, tally).Ok() && tally.pending > 0 && StartSend()) {
        AwaitSend(longest);
        CountPending(settings_.historyPath, tally);
    }
    return tally.pending;
}
