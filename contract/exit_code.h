// The command line's exit codes: one list, from which --help makes its
// table; a test holds the README and the manual page to it.
#pragma once

#include <string>

#include "link/result.h"
#include "texts/texts.h"

enum class ExitCode : int {
    kSuccess = 0,
    kLinkFailure = 1,
    kUsage = 2,
    kFileRefused = 3,
    kNotForController = 4,
    kVersionNotConfirmed = 5,
    kNoAccess = 6,
    kInUse = 7,
    kNoController = 8,
    kUpdateNotConfirmed = 9,
    kSeveralControllers = 10,
    kUnitsFailed = 11,  // station
    // Every chunk written, but some answers were lost and forgiven: the
    // controller may lack them.
    kIncomplete = 12,
    // The line's server could not be reached or refused this program (its
    // password, its rights); the records stay pending in the local history.
    kServerUnreachable = 13,
    // 128 + the signal's number, as shells report a command a signal ended.
    kHungUp = 129,  // SIGHUP: the terminal was closed
    // SIGINT (Ctrl+C), and SIGTERM, which scripts have always seen end so.
    kInterrupted = 130,
    kPipeClosed = 141,  // SIGPIPE: the reader of the output went away
};

// Every code, in the order of the table.
inline constexpr ExitCode kAllExitCodes[] = {
    ExitCode::kSuccess,
    ExitCode::kLinkFailure,
    ExitCode::kUsage,
    ExitCode::kFileRefused,
    ExitCode::kNotForController,
    ExitCode::kVersionNotConfirmed,
    ExitCode::kNoAccess,
    ExitCode::kInUse,
    ExitCode::kNoController,
    ExitCode::kUpdateNotConfirmed,
    ExitCode::kSeveralControllers,
    ExitCode::kUnitsFailed,
    ExitCode::kIncomplete,
    ExitCode::kServerUnreachable,
    ExitCode::kHungUp,
    ExitCode::kInterrupted,
    ExitCode::kPipeClosed,
};

// What `code` means, as the help says it (a second line, if any, goes on
// under the first).
LocalizedText ExitCodeMeaning(ExitCode code);
// The help's table of exit codes in the current language: a line a code
// ("  0    success"), in the order of kAllExitCodes.
std::string ExitCodeTable();

// The code for a link operation that ended with `result`.
ExitCode ExitCodeForLink(LinkResult result);
// The code for an update that ended with `result` once it had `began` to
// write: a bridge lost, refused or taken from then on is a link failure, for
// the controller was reached and may be left half written.
ExitCode ExitCodeForUpdate(LinkResult result, bool began);
// The code for a command that `signal` stopped (Ctrl+C's for any other).
ExitCode ExitCodeForStopSignal(int signal);
