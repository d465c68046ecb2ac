// Ctrl+C (SIGINT), SIGTERM, a closed terminal (SIGHUP) and a closed pipe
// (SIGPIPE) while a command runs: the first asks it to stop (an update before
// its next chunk, a watch at once). A second SIGINT or SIGTERM ends the
// program at once, as without this handling; a further SIGHUP or SIGPIPE
// changes nothing, for a closing terminal may hang up more than once and a
// closed pipe fails every write.
#pragma once

#include <functional>
#include <string>
#include <utility>

// SIGPIPE ignored for the whole run: a write to a closed pipe fails (EPIPE)
// where the output is written instead of ending the program.
void IgnoreClosedPipes();
// `notice` goes to standard error when the first signal comes (empty: nothing).
void CatchStopSignals(const std::string& notice);
bool StopSignalled();
// A second SIGINT or SIGTERM runs `action` (with its signal) at once, on a
// thread of its own whatever the program is doing, before it ends the
// program as it would have; a third ends it at once. Empty: none (the
// default). ReleaseStopSignals takes it away.
void RunOnForcedEnd(std::function<void(int)> action);
// RunOnForcedEnd's action for as long as this lives.
class ForcedEndAction {
  public:
    explicit ForcedEndAction(std::function<void(int)> action) { RunOnForcedEnd(std::move(action)); }
    ~ForcedEndAction() { RunOnForcedEnd({}); }
    ForcedEndAction(const ForcedEndAction&) = delete;
    ForcedEndAction& operator=(const ForcedEndAction&) = delete;
};
// The signal that asked for the stop (0: none yet).
int StopSignal();
// The signals' default actions back (SIGPIPE stays ignored), and no stop
// asked for.
void ReleaseStopSignals();
