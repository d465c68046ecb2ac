// update: the window's update with the file named on the command line, and
// what its end means as an exit code.
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "device/update.h"
#include "settings/language.h"
#include "settings/shell.h"
#include "settings/text_format.h"

namespace {

// Every link result whose text an error box can carry on its second line.
constexpr LinkResult kKnownResults[] = {
    LinkResult::kNoLibrary,     LinkResult::kNoFunction,   LinkResult::kCommError,
    LinkResult::kDisconnected,  LinkResult::kTimeout,      LinkResult::kAccessDenied,
    LinkResult::kBridgeInUse,   LinkResult::kNotStarted,   LinkResult::kStopped,
    LinkResult::kBadParameters, LinkResult::kFailedResult,
};

// Boxes about the file itself.
constexpr LocalizedText kFileErrors[] = {
    kTextFileOpenError,
    kTextFileSizeError,
    kTextFileReadError,
    kTextFileCrcError,
};

// Boxes that say the file is for another controller.
constexpr LocalizedText kOtherControllerErrors[] = {
    kTextWrongProduct,
    kTextWrongType,
    kTextFileSerialError,
};

// Boxes whose second line is a link result's text.
constexpr LocalizedText kLinkErrors[] = {
    kTextReadConfigError,
    kTextUpdateFailed,
};

// The part of a box format before its first conversion.
std::string_view FormatHead(LocalizedText text) {
    const std::string_view format = SelectText(text);
    return format.substr(0, format.find('%'));
}

bool StartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// The link result whose text `text` is, when it is one of the known ones.
std::optional<LinkResult> ResultOfText(std::string_view text) {
    for (const LinkResult r : kKnownResults) {
        if (text == LinkResultText(r)) {
            return r;
        }
    }
    return std::nullopt;
}

CommandResult Interrupted(const Output& output) {
    return {ExitCode::kInterrupted, FormatText(SelectText(kTextCliInterrupted),
                                               static_cast<unsigned>(output.ProgressDone()))};
}

// What an error box's text means as an exit code.
ExitCode ExitCodeOfError(std::string_view error) {
    for (const LocalizedText text : kOtherControllerErrors) {
        if (error == SelectText(text)) {
            return ExitCode::kNotForController;
        }
    }
    for (const LocalizedText text : kFileErrors) {
        if (StartsWith(error, FormatHead(text))) {
            return ExitCode::kFileRefused;
        }
    }
    for (const LocalizedText text : kLinkErrors) {
        const std::string_view head = FormatHead(text);
        if (StartsWith(error, head)) {
            const std::optional<LinkResult> r = ResultOfText(error.substr(head.size()));
            return r ? ExitCodeForLink(*r) : ExitCode::kLinkFailure;
        }
    }
    return ExitCode::kLinkFailure;
}

// The device services tell the user through boxes and a notice; which one
// was shown says how the update ended.
CommandResult OutcomeOfUpdate(const CliShell& shell, const Output& output) {
    if (shell.Notice()) {
        return {ExitCode::kSuccess, *shell.Notice()};
    }
    const std::string& question = shell.LastQuestionText();
    const std::string firstLine = question.substr(0, question.find('\n'));
    switch (shell.LastQuestion()) {
        case QuestionOutcome::kNo:
            if (StopSignalled()) {
                return Interrupted(output);
            }
            return {ExitCode::kVersionNotConfirmed,
                    FormatText(SelectText(kTextCliQuestionDeclined), firstLine.c_str())};
        case QuestionOutcome::kUnasked:
            return {ExitCode::kVersionNotConfirmed,
                    FormatText(SelectText(kTextCliQuestionUnasked), firstLine.c_str())};
        default:
            break;
    }
    const std::string error = shell.LastError().value_or(std::string());
    const ExitCode code = ExitCodeOfError(error);
    if (StopSignalled() && (code == ExitCode::kInterrupted || code == ExitCode::kLinkFailure)) {
        return Interrupted(output);
    }
    return {code, error};
}

}  // namespace

CommandResult RunUpdate(const std::string& file, CliShell& shell, Output& output) {
    shell.ClearOutcome();
    // As in the window, the monitor runs: it sees the controller come back
    // after it has taken the first block as the request to restart.
    shell.SetMonitorTimer(true);
    // The window's update without its file chooser: the file is named on the
    // command line, and no folder is remembered for a next time.
    DeviceInfo info{};
    const LinkResult r = ReadDeviceInfo(info);
    if (r != LinkResult::kOk) {
        ShowError(SelectText(kTextReadConfigError), LinkResultText(r).c_str());
    } else if (const std::optional<FirmwareImage> image = LoadFirmwareFile(file, info)) {
        WriteFirmware(info, *image);
    }
    shell.SetMonitorTimer(false);
    return OutcomeOfUpdate(shell, output);
}
