// Bounded retries: a unit that failed for a passing fault of the link is
// updated again on its bay, without being unplugged, up to a number of
// times the station is given. Never after a refusal (the file, the
// controller, the version) nor after an update that was not confirmed or
// may be incomplete: to write again what failed so says nothing new.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "contract/exit_code.h"

// How long a bay waits for its bridge to come back (the same port) after
// its unit failed; a bridge back later is another controller.
inline constexpr std::chrono::seconds kRetryComeBack{10};

// Whether a unit whose attempt `attempt` (1, 2, ...) ended with `code` is
// updated again, `retries` more attempts being allowed in all.
bool RetriesAfter(ExitCode code, uint32_t attempt, uint32_t retries);

// The bays whose unit is to be updated again: by port, the attempt next and
// until when the bridge may come back. Times are the station's clock, given.
class RetryQueue {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The unit on `port` failed at `now`; its next attempt is `attempt`.
    void Add(const std::string& port, uint32_t attempt, TimePoint now);
    // The attempt a bridge present on `port` at `now` takes over, taken out
    // of the queue; none: it is a new controller.
    std::optional<uint32_t> Take(const std::string& port, TimePoint now);
    // Takes out the bays whose bridge did not come back in time by `now`,
    // and returns their ports: their units failed.
    std::vector<std::string> TakeExpired(TimePoint now);
    // Takes out every bay (a station that stops): their ports.
    std::vector<std::string> TakeAll();
    bool Waiting(const std::string& port) const { return waiting_.count(port) != 0; }
    bool Empty() const { return waiting_.empty(); }

  private:
    struct Retry {
        uint32_t attempt = 0;
        TimePoint until;
    };
    std::map<std::string, Retry> waiting_;
};
