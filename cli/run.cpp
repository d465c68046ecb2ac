#include "cli/run.h"

#include "base/program_version.h"
#include "base/text_format.h"
#include "cli/arguments.h"
#include "cli/cli_shell.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/output.h"
#include "cli/stop_signals.h"
#include "link/bridge.h"
#include "link/bridge_choice.h"
#include "texts/language.h"

namespace {

std::string UsageErrorText(const UsageError& error) {
    const std::string what =
        FormatText(SelectText(error.text), error.first.c_str(), error.second.c_str());
    return FormatText(SelectText(kTextCliSeeHelp), what.c_str());
}

CommandResult RunCommand(const CliOptions& options, CliShell& shell, Output& output,
                         const CliStreams& streams) {
    switch (options.command) {
        case Command::kList:
            return RunList(output);
        case Command::kInfo:
            return RunInfo(output);
        case Command::kUpdate:
            return RunUpdate(options.file, options.historyFile, shell, output);
        case Command::kReset:
            return RunReset();
        case Command::kWatch:
            return RunWatch(shell);
        case Command::kHistory:
            return RunHistory(options, output);
        case Command::kStation:
            return RunStation(options, shell, output, streams.err, streams.errIsTerminal);
        case Command::kNone:
            break;
    }
    return {ExitCode::kUsage, {}};
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& words, CliStreams streams) {
    const ParsedArguments parsed = ParseArguments(words);
    const CliOptions& options = parsed.options;
    SetLanguageIndex(options.language.value_or(streams.localeLanguage));
    Output output(streams.out, streams.err, options.json, streams.errIsTerminal);

    if (options.help) {
        streams.out << SelectText(kTextCliHelp) << ExitCodeTable();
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
    ChooseBridge(options.device);
    // An update stops before its next chunk, a watch at once; the short
    // commands keep the default (a report goes out whole or not at all).
    const bool catchStops = options.command == Command::kUpdate ||
                            options.command == Command::kWatch ||
                            options.command == Command::kStation;
    if (catchStops) {
        CatchStopSignals(options.command == Command::kUpdate ? SelectText(kTextCliStopping) : "");
    }
    const CommandResult result = RunCommand(options, shell, output, streams);
    // Closing the bridge lets another program have it at once.
    CloseBridge();
    if (catchStops) {
        ReleaseStopSignals();
    }
    output.Result(result.code, result.text, result.extra);
    return static_cast<int>(result.code);
}
