// The stop signals whose exit codes differ from an interrupt's, by their
// POSIX numbers. Windows has neither signal: its console's close is reported
// as kSignalHangUp, and a closed pipe fails the write instead.
#pragma once

inline constexpr int kSignalHangUp = 1;       // SIGHUP
inline constexpr int kSignalClosedPipe = 13;  // SIGPIPE
