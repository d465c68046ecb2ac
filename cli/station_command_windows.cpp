// station on Windows: not in this build. The station starts the program
// again for every unit and hands each update the file it holds as a
// descriptor; on Windows that needs a child process over CreateProcessW with
// its pipes watched together and the held file passed as an inherited
// handle, which this build does not have yet. It says so rather than run.
#include "cli/commands.h"
#include "texts/language.h"

CommandResult RunStation(const CliOptions& /*options*/, Output& /*output*/, std::ostream& /*err*/,
                         bool /*errIsTerminal*/) {
    return CommandResult(ExitCode::kUsage, SelectText(kTextStationUnavailable));
}
