/*
 * Turns a link result into the process's exit code, with a second mapping for updates that
 * corrects the first.
 */
#include "cli/exit_code.h"

ExitCode ExitCodeForLink(LinkResult result) {
    switch (result) {
        case LinkResult::kOk:
            return ExitCode::kSuccess;
        case LinkResult::kDisconnected:
            return ExitCode::kNoController;
        case LinkResult::kAccessDenied:
            return ExitCode::kNoAccess;
        case LinkResult::kBridgeInUse:
            return ExitCode::kInUse;
        case LinkResult::kNotStarted:
            return ExitCode::kUpdateNotConfirmed;
        case LinkResult::kStopped:
            return ExitCode::kInterrupted;
        default:
            return ExitCode::kLinkFailure;
    }
}

ExitCode ExitCodeForUpdate(LinkResult result, bool began) {
    const ExitCode code = ExitCodeForLink(result);
    // After writing began, these three codes would wrongly say the controller was never reached:
    // kDisconnected gives kNoController before, kLinkFailure after. Others, such as kInterrupted,
    // pass unchanged.
    if (began && (code == ExitCode::kNoController || code == ExitCode::kNoAccess ||
                  code == ExitCode::kInUse)) {
        return ExitCode::kLinkFailure;
    }
    return code;
}
