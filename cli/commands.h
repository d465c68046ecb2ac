// The command line's commands, each run on an installed CliShell.
#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "cli/arguments.h"
#include "cli/cli_shell.h"
#include "cli/output.h"
#include "contract/exit_code.h"
#include "device/firmware_trust.h"
#include "device/update_plan.h"

struct CommandResult {
    CommandResult(ExitCode codeIn = ExitCode::kSuccess, std::string textIn = {})
        : code(codeIn), text(std::move(textIn)) {}

    ExitCode code = ExitCode::kSuccess;
    std::string text;
    // More members of the JSON result (an update's record).
    JsonObject extra;
};

// What `command` says when the link fails it with `result` before it acted:
// the window's box text of that operation.
std::string CommandFailureText(Command command, LinkResult result);

CommandResult RunList(Output& output);
CommandResult RunInfo(Output& output);
CommandResult RunReset();
// Until a stop signal comes.
// Until a stop, or until standard output (`outFd`) is gone: its reader went
// away or hung up, seen within a step even while nothing is written (141).
CommandResult RunWatch(CliShell& shell, const Output& output, int outFd);
// The update of `options.file` (the record into `options.historyFile`, empty:
// the usual place).
CommandResult RunUpdate(const CliOptions& options, CliShell& shell, Output& output);
// The version changes the options allow without a question (--yes: both).
VersionConsent UpdateConsent(const CliOptions& options);
// What --expect-sha256, --key and --require-signature ask of the file.
FileTrust FileTrustOf(const CliOptions& options);
// The JSON result's `signature` object, once the signature was looked at.
void AddSignature(CommandResult& result, const SignatureCheck& signature);
// update --check: the update's checks of `options.file` alone.
CommandResult RunUpdateCheck(const CliOptions& options, Output& output);
CommandResult RunHistory(const CliOptions& options, Output& output);
// verify: the file's checks with no controller (exit 0 or 3).
CommandResult RunVerify(const CliOptions& options, Output& output);
// Until --count units have ended, or a stop signal; the live lines go to
// `err` when it is a terminal.
CommandResult RunStation(const CliOptions& options, Output& output, std::ostream& err,
                         bool errIsTerminal);
