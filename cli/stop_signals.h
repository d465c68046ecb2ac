// Ctrl+C (SIGINT) and SIGTERM while a command runs: the first asks it to
// stop (an update before its next chunk, a watch at once); a second one ends
// the program at once, as without this handling.
#pragma once

#include <string>

// `notice` goes to standard error when the first signal comes (empty: nothing).
void CatchStopSignals(const std::string& notice);
bool StopSignalled();
// The signals' default actions back, and no stop asked for (tests).
void ReleaseStopSignals();
