// update: the window's update with the file named on the command line, and
// what its end means as an exit code.
#include <string>

#include "base/text_format.h"
#include "cli/commands.h"
#include "cli/record_json.h"
#include "cli/stop_signals.h"
#include "contract/consent_option.h"
#include "device/connection.h"
#include "device/controller_commands.h"
#include "device/update.h"
#include "history/history_location.h"
#include "history/history_store.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

CommandResult Interrupted(const Output& output) {
    return {ExitCode::kInterrupted, FormatText(SelectText(kTextCliInterrupted),
                                               static_cast<unsigned>(output.ProgressDone()))};
}

// The error box the update showed last: the command's result says it.
std::string LastError(const CliShell& shell) {
    return shell.LastError().value_or(std::string());
}

// The question about the version was answered No, or could not be asked.
CommandResult Declined(VersionChange change, const CliShell& shell, const Output& output) {
    const std::string& question = shell.LastQuestionText();
    const std::string firstLine = question.substr(0, question.find('\n'));
    if (shell.LastQuestion() == QuestionOutcome::kUnasked) {
        return {ExitCode::kVersionNotConfirmed,
                FormatText(SelectText(kTextCliQuestionUnasked), firstLine.c_str(),
                           ConsentOption(change))};
    }
    // Ctrl+C ends a question's wait with No.
    if (StopSignalled()) {
        return Interrupted(output);
    }
    return {ExitCode::kVersionNotConfirmed,
            FormatText(SelectText(kTextCliQuestionDeclined), firstLine.c_str())};
}

// The link result that ended the update, with the box that said it.
CommandResult LinkFailed(LinkResult r, bool began, const CliShell& shell, const Output& output) {
    const ExitCode code = ExitCodeForUpdate(r, began);
    if (StopSignalled() && (code == ExitCode::kInterrupted || code == ExitCode::kLinkFailure)) {
        return Interrupted(output);
    }
    return {code, LastError(shell)};
}

// How the write ended, as the command's result.
CommandResult WrittenResult(const UpdateResult& written, VersionChange change,
                            const CliShell& shell, const Output& output) {
    switch (written.end) {
        case UpdateEnd::kUpdated:
            return {ExitCode::kSuccess, shell.Notice().value_or(std::string())};
        case UpdateEnd::kNotForController:
            return {ExitCode::kNotForController, LastError(shell)};
        case UpdateEnd::kDeclined:
            return Declined(change, shell, output);
        case UpdateEnd::kLinkFailed:
            return LinkFailed(written.link, written.began, shell, output);
        case UpdateEnd::kNothingToWrite:
            break;
    }
    return {ExitCode::kFileRefused, LastError(shell)};  // a loaded file always has data
}

// A change the options allow is not asked about; the answer they give is
// shown where the question would have been.
void ShowConsent(const UpdatePlan& plan, const CliOptions& options, Output& output) {
    if (plan.fit != ImageFit::kFits || plan.change == VersionChange::kNewer) {
        return;
    }
    const std::string shown =
        std::string("y (") + (options.yes ? "--yes" : ConsentOption(plan.change)) + ")";
    output.Answer(SelectText(VersionQuestion(plan.change)), "yes", shown.c_str());
}

// The window's update without its file chooser: the file is named on the
// command line, and no folder is remembered for a next time. The record of
// an update that began sending goes into the history and the result.
CommandResult UpdateWithFile(const CliOptions& options, const CliShell& shell, Output& output) {
    const std::string& file = options.file;
    DeviceInfo info{};
    const LinkResult read = ReadDeviceInfo(info);
    if (read != LinkResult::kOk) {
        ShowReadFailure(read);
        return LinkFailed(read, false, shell, output);
    }
    // The controller as it was before anything is written.
    output.Event(DeviceEvent(info));
    // The log shows this controller now: the update's polls announce it
    // again only when it has changed (restarted, or running the new firmware).
    TakeAsAnnounced(info);
    const FirmwareLoad load = LoadFirmwareFile(file);
    if (load.refusal != FileRefusal::kNone) {
        ShowFileRefusal(load.refusal, file);
        return {ExitCode::kFileRefused, LastError(shell)};
    }
    // Nobody watches a steady status line here: the update reads the
    // restarting controller itself rather than wait out the monitor's hold-off.
    const VersionConsent consent = UpdateConsent(options);
    const UpdatePlan plan = PlanUpdate(info, load.image.header, consent);
    if (plan.consented) {
        ShowConsent(plan, options, output);
    }
    const UpdateResult written =
        WriteFirmware(info, load.image, kFirmwareCheckBoundMs, ControllerWatch::kOwnPolls, consent);
    CommandResult result = WrittenResult(written, plan.change, shell, output);
    if (written.record) {
        UpdateRecord record = *written.record;
        // The command line shows its own result text in place of the box.
        record.shownText = result.text;
        result.extra.Add("record", RecordJson(record));
        const HistoryResult stored =
            AppendToHistory(HistoryPathFromEnvironment(options.historyFile), record);
        if (!stored.Ok()) {
            const std::string warning =
                FormatText(SelectText(kTextHistoryNotWritten), stored.error.c_str());
            output.Warning(warning);
            result.extra.Add("history_warning", warning);
        }
    }
    return result;
}

}  // namespace

VersionConsent UpdateConsent(const CliOptions& options) {
    return {options.yes || options.allowReinstall, options.yes || options.allowOlder};
}

CommandResult RunUpdate(const CliOptions& options, CliShell& shell, Output& output) {
    if (options.check) {
        return RunUpdateCheck(options, shell, output);
    }
    shell.ClearOutcome();
    // As in the window, the monitor runs (the update's own polls of a
    // restarting controller leave it nothing to see first).
    shell.SetMonitorTimer(true);
    const CommandResult result = UpdateWithFile(options, shell, output);
    shell.SetMonitorTimer(false);
    return result;
}
