// The command line's commands, each run on an installed CliShell.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "cli/cli_shell.h"
#include "cli/exit_code.h"
#include "cli/output.h"

struct CommandResult {
    ExitCode code = ExitCode::kSuccess;
    std::string text;
};

CommandResult RunList(Output& output);
CommandResult RunInfo(Output& output);
CommandResult RunReset();
// Until a stop signal comes.
CommandResult RunWatch(CliShell& shell);
CommandResult RunUpdate(const std::string& file, CliShell& shell, Output& output);
