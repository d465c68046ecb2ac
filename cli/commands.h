// The command line's commands, each run on an installed CliShell.
#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "cli/arguments.h"
#include "cli/cli_shell.h"
#include "cli/exit_code.h"
#include "cli/output.h"

struct CommandResult {
    CommandResult(ExitCode codeIn = ExitCode::kSuccess, std::string textIn = {})
        : code(codeIn), text(std::move(textIn)) {}

    ExitCode code = ExitCode::kSuccess;
    std::string text;
    // More members of the JSON result (an update's record).
    JsonObject extra;
};

CommandResult RunList(Output& output);
CommandResult RunInfo(Output& output);
CommandResult RunReset();
// Until a stop signal comes.
CommandResult RunWatch(CliShell& shell);
// `historyFile`: where the record goes (empty: the usual place).
CommandResult RunUpdate(const std::string& file, const std::string& historyFile, CliShell& shell,
                        Output& output);
CommandResult RunHistory(const CliOptions& options, Output& output);
// Until --count units have ended, or a stop signal; the live lines go to
// `err` when it is a terminal.
CommandResult RunStation(const CliOptions& options, CliShell& shell, Output& output,
                         std::ostream& err, bool errIsTerminal);
