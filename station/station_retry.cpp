/*
 * Decides whether a failed attempt is followed by another, and holds each waiting bay by its port
 * until it is taken or its time runs out.
 */
#include "station/station_retry.h"

// With `retries` 2, attempts 1 and 2 may be followed by another, attempt 3 may not.
bool RetriesAfter(ExitCode code, uint32_t attempt, uint32_t retries) {
    // A link failure alone: the bridge lost mid-update ends so too. Every
    // other code is the controller's or the file's answer, or a stop.
    return code == ExitCode::kLinkFailure && attempt >= 1 && attempt <= retries;
}

void RetryQueue::Add(const std::string& port, uint32_t attempt, TimePoint now) {
    waiting_[port] = Retry{attempt, now + kRetryComeBack};
}

std::optional<uint32_t> RetryQueue::Take(const std::string& port, TimePoint now) {
    const auto found = waiting_.find(port);
    // An expired entry is left in place for TakeExpired, whose caller counts the unit as failed.
    // Both compare alike: at exactly `until` the retry can still be taken.
    if (found == waiting_.end() || now > found->second.until) {
        return std::nullopt;
    }
    const uint32_t attempt = found->second.attempt;
    waiting_.erase(found);
    return attempt;
}

std::vector<std::string> RetryQueue::TakeExpired(TimePoint now) {
    std::vector<std::string> ports;
    for (auto retry = waiting_.begin(); retry != waiting_.end();) {
        if (now > retry->second.until) {
            ports.push_back(retry->first);
            retry = waiting_.erase(retry);
        } else {
            ++retry;
        }
    }
    return ports;
}

std::vector<std::string> RetryQueue::TakeAll() {
    std::vector<std::string> ports;
    for (const auto& [port, retry] : waiting_) {
        ports.push_back(port);
    }
    waiting_.clear();
    return ports;
}
