// Before a command that acts on a controller (info, update, reset, watch):
// the bridge chosen, waited for with --wait, and opened, while another
// program that holds it is given a moment to let go.
#pragma once

#include <optional>

#include "cli/arguments.h"
#include "cli/cli_shell.h"
#include "cli/commands.h"
#include "cli/output.h"

// Nothing: the link has the chosen bridge (for all but watch, open), and the
// command goes ahead; else how the command ends without acting.
std::optional<CommandResult> PrepareBridge(const CliOptions& options, CliShell& shell,
                                           Output& output);
