#include "cli/exit_code.h"

ExitCode ExitCodeForLink(LinkResult result) {
    switch (result) {
        case kLinkOk:
            return ExitCode::kSuccess;
        case kLinkDisconnected:
            return ExitCode::kNoController;
        case kLinkAccessDenied:
            return ExitCode::kNoAccess;
        case kLinkBridgeInUse:
            return ExitCode::kInUse;
        case kLinkNotStarted:
            return ExitCode::kUpdateNotConfirmed;
        case kLinkStopped:
            return ExitCode::kInterrupted;
        default:
            return ExitCode::kLinkFailure;
    }
}
