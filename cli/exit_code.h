// The command line's exit codes: one table, shown by --help and the README.
#pragma once

#include "link/result.h"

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
    kInterrupted = 130,  // 128 + SIGINT, as shells report a command ended by Ctrl+C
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
    ExitCode::kInterrupted,
};

// The code for a link operation that ended with `result`.
ExitCode ExitCodeForLink(LinkResult result);
// The code for an update that ended with `result` once it had `began` to
// write: a bridge lost, refused or taken from then on is a link failure, for
// the controller was reached and may be left half written.
ExitCode ExitCodeForUpdate(LinkResult result, bool began);
