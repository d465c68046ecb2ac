/*
 * Turns link results and stop signals into exit codes, and exit codes into the help's text.
 * ExitCodeForUpdate starts from ExitCodeForLink's answer and changes it only once writing has
 * begun. ExitCodeTable walks kAllExitCodes and takes each text from ExitCodeMeaning, in the
 * language SelectText picks.
 */
#include "contract/exit_code.h"

#include "base/text_format.h"
#include "contract/stop_signal.h"
#include "texts/language.h"

LocalizedText ExitCodeMeaning(ExitCode code) {
    switch (code) {
        case ExitCode::kSuccess:
            return kTextExitSuccess;
        case ExitCode::kLinkFailure:
            return kTextExitLinkFailure;
        case ExitCode::kUsage:
            return kTextExitUsage;
        case ExitCode::kFileRefused:
            return kTextExitFileRefused;
        case ExitCode::kNotForController:
            return kTextExitNotForController;
        case ExitCode::kVersionNotConfirmed:
            return kTextExitVersionNotConfirmed;
        case ExitCode::kNoAccess:
            return kTextExitNoAccess;
        case ExitCode::kInUse:
            return kTextExitInUse;
        case ExitCode::kNoController:
            return kTextExitNoController;
        case ExitCode::kUpdateNotConfirmed:
            return kTextExitUpdateNotConfirmed;
        case ExitCode::kSeveralControllers:
            return kTextExitSeveralControllers;
        case ExitCode::kUnitsFailed:
            return kTextExitUnitsFailed;
        case ExitCode::kIncomplete:
            return kTextExitIncomplete;
        case ExitCode::kHungUp:
            return kTextExitHungUp;
        case ExitCode::kInterrupted:
            return kTextExitInterrupted;
        case ExitCode::kPipeClosed:
            return kTextExitPipeClosed;
    }
    return kTextExitLinkFailure;
}

std::string ExitCodeTable() {
    // The code in a column five wide after two spaces; the meaning's further
    // lines under its first.
    constexpr const char* kIndent = "       ";
    std::string table;
    for (const ExitCode code : kAllExitCodes) {
        // Left-aligned and padded: 0 takes one digit and four spaces, 130 three digits and two
        // spaces. Both texts then start after seven characters, the width of kIndent, which must
        // change along with this format.
        table += FormatText("  %-5d", static_cast<int>(code));
        // Copied character by character so that the indent can follow each newline. A text that
        // ended in a newline would leave a line of blanks in the table.
        for (const char* c = SelectText(ExitCodeMeaning(code)); *c != '\0'; ++c) {
            table += *c;
            if (*c == '\n') {
                table += kIndent;
            }
        }
        table += '\n';
    }
    return table;
}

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
        // Results without a case of their own end as a general link failure, so a new LinkResult
        // that needs its own code must get a case above.
        default:
            return ExitCode::kLinkFailure;
    }
}

ExitCode ExitCodeForUpdate(LinkResult result, bool began) {
    const ExitCode code = ExitCodeForLink(result);
    // For example, kDisconnected gives 8 before the first write and 1 after it. Codes outside
    // these three, such as kInterrupted, pass through unchanged.
    if (began && (code == ExitCode::kNoController || code == ExitCode::kNoAccess ||
                  code == ExitCode::kInUse)) {
        return ExitCode::kLinkFailure;
    }
    return code;
}

ExitCode ExitCodeForStopSignal(int signal) {
    switch (signal) {
        case kSignalHangUp:
            return ExitCode::kHungUp;
        case kSignalClosedPipe:
            return ExitCode::kPipeClosed;
        // SIGTERM (15) lands here too and gives 130, not 128 + 15.
        default:
            return ExitCode::kInterrupted;
    }
}
