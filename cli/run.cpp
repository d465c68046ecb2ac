#include "cli/run.h"

#include <optional>

#include "base/program_version.h"
#include "base/text_format.h"
#include "cli/arguments.h"
#include "cli/bridge_preparation.h"
#include "cli/cli_shell.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/stop_signals.h"
#include "contract/exit_code.h"
#include "link/bridge.h"
#include "texts/guidance.h"
#include "texts/language.h"

namespace {

// Works in two passes: the error's own text takes its two words, and the finished sentence then
// fills the text that points to the help.
std::string UsageErrorText(const UsageError& error) {
    const std::string what =
        FormatText(SelectText(error.text), error.first.c_str(), error.second.c_str());
    return FormatText(SelectText(kTextCliSeeHelp), what.c_str());
}

// A command that acts on a controller, once its bridge is chosen.
CommandResult RunOnController(const CliOptions& options, CliShell& shell, Output& output,
                              int outFd) {
    switch (options.command) {
        case Command::kInfo:
            return RunInfo(output);
        case Command::kUpdate:
            return options.check ? RunUpdateCheck(options, output)
                                 : RunUpdate(options, shell, output);
        case Command::kReset:
            return RunReset();
        case Command::kWatch:
            return RunWatch(shell, output, outFd);
        default:
            break;
    }
    return {ExitCode::kUsage, {}};
}

// Ctrl+C (SIGTERM, a closed terminal or pipe) ends a wait for the controller at once, stops an
// update before its next chunk and a watch at once; the short commands keep
// the default action while they run (a report goes out whole or not at all).
CommandResult RunWithController(const CliOptions& options, CliShell& shell, Output& output,
                                int outFd) {
    const bool update = options.command == Command::kUpdate && !options.check;
    const bool stopsWhileRunning = update || options.command == Command::kWatch;
    const std::string notice = update ? SelectText(kTextCliStopping) : "";
    // The update's notice would be wrong during the wait.
    if (options.wait) {
        CatchStopSignals("");
    } else if (stopsWhileRunning) {
        CatchStopSignals(notice);
    }
    std::optional<CommandResult> result = PrepareBridge(options, shell, output);
    if (!result && options.wait) {
        if (StopSignalled()) {
            result = CommandResult(ExitCode::kInterrupted, SelectText(kTextCliWaitInterrupted));
        } else if (stopsWhileRunning) {
            CatchStopSignals(notice);
        } else {
            ReleaseStopSignals();
        }
    }
    if (!result) {
        result = RunOnController(options, shell, output, outFd);
    } else if (options.check) {
        // The check's result says its decision whatever kept it from one.
        result->extra.Add("decision", "not-checked");
    }
    // Closing the bridge lets another program have it at once.
    CloseBridge();
    return *result;
}

CommandResult RunCommand(const CliOptions& options, CliShell& shell, Output& output,
                         const CliStreams& streams) {
    switch (options.command) {
        case Command::kList:
            return RunList(output);
        case Command::kHistory:
            return RunHistory(options, output);
        case Command::kVerify:
            return RunVerify(options, output);
        case Command::kStation:
            // A stop takes no new controller and lets the running ones stop
            // before their next chunk.
            CatchStopSignals("");
            return RunStation(options, output, streams.err, streams.errIsTerminal);
        case Command::kNone:
            return {ExitCode::kUsage, {}};
        default:
            break;
    }
    return RunWithController(options, shell, output, streams.outFd);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& words, CliStreams streams) {
    // Output read by a program that went away (`| head`) never ends a
    // command: its writes fail, and the result still goes to standard error.
    IgnoreClosedPipes();
    const ParsedArguments parsed = ParseArguments(words);
    const CliOptions& options = parsed.options;
    SetLanguageIndex(options.language.value_or(streams.localeLanguage));
    Output output(streams.out, streams.err, options.json, streams.errIsTerminal);

    if (options.help) {
        streams.out << HelpText() << ExitCodeTable();
        return static_cast<int>(ExitCode::kSuccess);
    }
    if (options.version) {
        const std::string version = FormatText(SelectText(kTextCliVersion), ProgramVersion);
        output.Line(version);
        output.Result(ExitCode::kSuccess, options.json ? version : std::string());
        return static_cast<int>(ExitCode::kSuccess);
    }
    if (parsed.error) {
        output.Result(ExitCode::kUsage, UsageErrorText(*parsed.error));
        return static_cast<int>(ExitCode::kUsage);
    }

    const QuestionPolicy questions{options.yes, streams.inIsTerminal && streams.errIsTerminal,
                                   streams.inFd};
    CliShell shell(output, questions, options.log, options.command == Command::kWatch);
    shell.Install();
    CommandResult result = RunCommand(options, shell, output, streams);
    // Which signal stopped it, as a shell would tell.
    if (result.code == ExitCode::kInterrupted && StopSignalled()) {
        result.code = ExitCodeForStopSignal(StopSignal());
    }
    // What to do about it, as the window says it: a line of its own, or a
    // member of its own beside the text a station reads back.
    if (result.code == ExitCode::kNoAccess) {
        if (options.json) {
            result.extra.Add("guidance", AccessDeniedGuidance());
        } else {
            result.text += '\n' + AccessDeniedGuidance();
        }
    }
    // The result goes out while a hang-up still cannot end the program.
    output.Result(result.code, result.text, result.extra);
    ReleaseStopSignals();
    return static_cast<int>(result.code);
}
