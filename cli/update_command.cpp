// update: the window's update with the file named on the command line, and
// what its end means as an exit code.
#include <optional>
#include <string>

#include "base/text_format.h"
#include "cli/commands.h"
#include "cli/held_descriptor.h"
#include "cli/stop_signals.h"
#include "contract/consent_option.h"
#include "contract/held_file_option.h"
#include "contract/record_json.h"
#include "contract/result_words.h"
#include "device/connection.h"
#include "device/update.h"
#include "history/history_location.h"
#include "history/history_store.h"
#include "history/record_keeping.h"
#include "line/outbox_sync.h"
#include "line/server_choice.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// `began`: a block went out, so the controller is in its boot loader now,
// without working firmware.
CommandResult Interrupted(const Output& output, bool began) {
    return {ExitCode::kInterrupted,
            FormatText(SelectText(began ? kTextCliInterruptedInBootLoader : kTextCliInterrupted),
                       static_cast<unsigned>(output.ProgressDone()))};
}

// The question about the version was answered No, or could not be asked.
CommandResult Declined(VersionChange change, const CliShell& shell, const Output& output) {
    const std::string question = SelectText(VersionQuestion(change));
    const std::string firstLine = question.substr(0, question.find('\n'));
    if (shell.LastQuestion() == QuestionOutcome::kUnasked) {
        return {ExitCode::kVersionNotConfirmed,
                FormatText(SelectText(kTextCliQuestionUnasked), firstLine.c_str(),
                           ConsentOption(change))};
    }
    // Ctrl+C ends a question's wait with No.
    if (StopSignalled()) {
        return Interrupted(output, false);
    }
    return {ExitCode::kVersionNotConfirmed,
            FormatText(SelectText(kTextCliQuestionDeclined), firstLine.c_str())};
}

// The link result that ended the update, with the text that says it.
CommandResult LinkFailed(const UpdateResult& ended, const Output& output) {
    const ExitCode code = ExitCodeForUpdate(ended.link, ended.began);
    if (StopSignalled() && (code == ExitCode::kInterrupted || code == ExitCode::kLinkFailure)) {
        return Interrupted(output, ended.began);
    }
    return {code, ended.message};
}

// How the update ended, as the command's result.
CommandResult UpdateCommandResult(const UpdateResult& ended, const CliShell& shell,
                                  const Output& output) {
    switch (ended.end) {
        case UpdateEnd::kUpdated:
            return {ExitCode::kSuccess, ended.message};
        case UpdateEnd::kIncomplete:
            return {ExitCode::kIncomplete, ended.message};
        case UpdateEnd::kNotForController:
            return {ExitCode::kNotForController, ended.message};
        case UpdateEnd::kDeclined:
            return Declined(ended.plan.change, shell, output);
        case UpdateEnd::kNotRead:
        case UpdateEnd::kLinkFailed:
            return LinkFailed(ended, output);
        case UpdateEnd::kNoFile:
        case UpdateEnd::kFileRefused:
        case UpdateEnd::kNothingToWrite:
            break;
    }
    return {ExitCode::kFileRefused, ended.message};
}

// A change the options allow is not asked about; the answer they give is
// shown where the question would have been.
void ShowConsent(const UpdatePlan& plan, const CliOptions& options, Output& output) {
    if (!plan.consented || plan.fit != ImageFit::kFits || plan.change == VersionChange::kNewer) {
        return;
    }
    const std::string shown =
        std::string("y (") + (options.yes ? "--yes" : ConsentOption(plan.change)) + ")";
    output.Answer(SelectText(VersionQuestion(plan.change)), "yes", shown.c_str());
}

// Where on the line the update runs, as its record says: the station (the
// host's name unless named), the bay its station named and which attempt;
// a bay's port is the bridge's own when the station named none.
void PlaceRecord(const CliOptions& options, UpdateRecord& record) {
    if (!options.station.empty()) {
        record.station = options.station;
    }
    record.bayLabel = options.bayLabel;
    record.bayPort = options.bayPort.empty() ? record.bridge.port : options.bayPort;
    record.attempt = options.attempt.value_or(1);
}

// The record, once in the local history (the outbox), sent to the line's
// server when one is named; a server away leaves it pending, a warning and
// no change of the update's code.
void SendRecord(const CliOptions& options, const std::string& historyPath,
                const UpdateRecord& record, CommandResult& result, Output& output) {
    const ServerChoice choice = ChooseServerFromEnvironment(options.server);
    if (choice.conninfo.empty()) {
        return;
    }
    const LineResult sent = SendOwnRecord(historyPath, choice.conninfo, record);
    if (sent.Ok()) {
        result.extra.Add(
            "server", JsonObject().Add("address", ShownServer(choice.conninfo)).Add("sent", true));
        return;
    }
    const std::string why =
        sent.unsupported
            ? std::string(SelectText(kTextServerUnsupported))
            : FormatText(SelectText(sent.unreachable ? kTextServerUnreachable : kTextServerFailed),
                         ShownServer(choice.conninfo).c_str(), sent.error.c_str());
    const std::string warning = FormatText(SelectText(kTextServerRecordPending), why.c_str());
    output.Warning(warning);
    result.extra.Add("server", JsonObject()
                                   .Add("address", ShownServer(choice.conninfo))
                                   .Add("sent", false)
                                   .Add("warning", warning));
}

// The window's update without its file chooser: the file is named on the
// command line, and no folder is remembered for a next time. The record of
// an update that began sending goes into the history and the result.
CommandResult UpdateWithFile(const CliOptions& options, const CliShell& shell, Output& output) {
    const std::string historyPath = HistoryPathFromEnvironment(options.historyFile);
    // A line that must have every record refuses before anything is written.
    if (options.requireRecord) {
        if (const HistoryResult writable = CheckHistoryWritable(historyPath); !writable.Ok()) {
            return {ExitCode::kFileRefused,
                    FormatText(SelectText(kTextCliRecordRequired), writable.error.c_str())};
        }
    }
    RecordKeeping keeping(historyPath);
    // A second Ctrl+C ends the program before the update's end: the begun
    // record is completed as stopped, with the code of the first signal.
    const ForcedEndAction forcedEnd([&keeping](int signal) {
        const int first = StopSignal() != 0 ? StopSignal() : signal;
        keeping.CompleteStopped(static_cast<int32_t>(ExitCodeForStopSignal(first)),
                                kTextCliInterrupted);
    });
    UpdateRequest request;
    // A station completes the record of an update that ends without a word.
    request.keep.begin = [&keeping, &output, &options](const UpdateRecord& begun) {
        UpdateRecord record = begun;
        PlaceRecord(options, record);
        keeping.Begin(record);
        output.Event(JsonObject().Add("event", "record_begun").Add("uuid", record.uuid));
    };
    request.keep.progress = [&keeping](uint32_t bytesWritten) { keeping.NoteBytes(bytesWritten); };
    request.file = options.file;
    if (!options.heldFile.empty()) {
        const std::optional<HeldFileOption> held = ReadHeldFileValue(options.heldFile);
        if (!held) {
            return {ExitCode::kUsage, FormatText(SelectText(kTextCliNeedsValue), "--held-file")};
        }
        // The bytes the station read; the file on disk may be another by now.
        request.fileFd = OpenHeldDescriptor(held->fd);
        request.trust.expectSha256 = held->sha256;
    }
    request.controllerRead = [&output](const DeviceInfo& info) {
        // The controller as it was before anything is written.
        output.Event(DeviceEvent(info));
        // The log shows this controller now: the update's polls announce it
        // again only when it has changed (restarted, or running the new firmware).
        TakeAsAnnounced(info);
    };
    request.consent = UpdateConsent(options);
    request.trust = FileTrustOf(options);
    // Nobody watches a steady status line here: the update reads the
    // restarting controller itself rather than wait out the monitor's hold-off.
    request.watch = ControllerWatch::kOwnPolls;
    const UpdateOpening opening = OpenUpdate(request);
    UpdateResult written;
    if (opening.ended) {
        written = *opening.ended;
    } else {
        ShowConsent(opening.plan, options, output);
        written = WriteFirmware(opening.info, opening.image, opening.plan, request);
    }
    CommandResult result = UpdateCommandResult(written, shell, output);
    AddSignature(result, opening.ended ? opening.ended->signature : opening.signature);
    if (written.end == UpdateEnd::kFileRefused) {
        result.extra.Add("refusal", FileRefusalWord(written.refusal));
    }
    if (written.record) {
        UpdateRecord record = *written.record;
        PlaceRecord(options, record);
        // The command line shows its own result text in place of the box,
        // and its code is the one it exits with (the signal's, for a stop).
        record.shownText = result.text;
        record.code = static_cast<int32_t>(result.code == ExitCode::kInterrupted && StopSignalled()
                                               ? ExitCodeForStopSignal(StopSignal())
                                               : result.code);
        result.extra.Add("record", RecordJson(record));
        const HistoryResult stored = keeping.Complete(record);
        if (!stored.Ok()) {
            const std::string warning =
                FormatText(SelectText(kTextHistoryNotWritten), stored.error.c_str());
            output.Warning(warning);
            result.extra.Add("history_warning", warning);
        } else if (options.heldFile.empty()) {
            // A station's update leaves its record in the outbox: the
            // station sends in the background, the unit's cycle waits for
            // no server.
            SendRecord(options, historyPath, record, result, output);
        }
    }
    return result;
}

}  // namespace

CommandResult RunUpdate(const CliOptions& options, CliShell& shell, Output& output) {
    shell.ClearOutcome();
    // As in the window, the monitor runs (the update's own polls of a
    // restarting controller leave it nothing to see first).
    shell.SetMonitorTimer(true);
    const CommandResult result = UpdateWithFile(options, shell, output);
    shell.SetMonitorTimer(false);
    return result;
}
