// The station's records sent to the line's server in the background: a
// child `touchflash-cli history --sync` now and then, so that a server away
// or slow never holds up a unit (libpq's connect and sends block; a child
// of its own blocks nothing of the station's loop and is reaped like a
// unit's). At most one try every 10 s, and longer after each failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "station/child_process.h"

struct SenderSettings {
    std::string program;      // the command line's own file
    std::string historyPath;  // the outbox
    // Given to the child: the language. The server's address reaches it
    // through TOUCHFLASH_SERVER, never through words that any user's `ps`
    // would show with a password in them.
    std::vector<std::string> childWords;
};

// How long after a try the next one may start: 10 s after a success, then
// twice as long after each failure in a row, at most 80 s.
std::chrono::seconds NextSendDelay(uint32_t failuresInARow);

class StationSender {
  public:
    using Clock = std::chrono::steady_clock;
    explicit StationSender(SenderSettings settings);

    // Reaps a send that ended, and starts one when it is time and records
    // are pending. `now` from the steady clock.
    void Tick(Clock::time_point now);
    // At the station's end: a send that runs is awaited, then one more is
    // tried and awaited (each stopped after `longest`). The records still
    // pending.
    uint64_t Finish(std::chrono::milliseconds longest);
    // The sends tried, whether one runs, and the last one's end.
    uint32_t Tries() const { return tries_; }
    bool Sending() const { return running_; }
    bool LastFailed() const { return failuresInARow_ > 0; }

  private:
    bool StartSend();
    void Reap(Clock::time_point now);
    void AwaitSend(std::chrono::milliseconds longest);

    SenderSettings settings_;
    ChildProcess child_;
    bool running_ = false;
    Clock::time_point next_{};
    uint32_t failuresInARow_ = 0;
    uint32_t tries_ = 0;
};
