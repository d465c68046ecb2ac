// info, reset and watch.
#include "cli/commands.h"

#include "base/text_format.h"
#include "cli/console.h"
#include "cli/stop_signals.h"
#include "contract/record_json.h"
#include "device/controller_commands.h"
#include "device/device_info.h"
#include "device/reset.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// How often a watch looks for a stop signal between the monitor's ticks.
constexpr uint32_t kWatchStepMs = 50;

}  // namespace

std::string CommandFailureText(Command command, LinkResult result) {
    switch (command) {
        case Command::kInfo:
        case Command::kUpdate:
            return FormatText(SelectText(kTextReadConfigError), LinkResultText(result).c_str());
        case Command::kReset:
            return FormatText(SelectText(kTextResetFailed), LinkResultText(result).c_str());
        default:
            return LinkResultText(result);
    }
}

CommandResult RunInfo(Output& output) {
    DeviceInfo info{};
    const LinkResult r = ReadDeviceInfo(info);
    if (r != LinkResult::kOk) {
        return {ExitCodeForLink(r), CommandFailureText(Command::kInfo, r)};
    }
    const bool application = InfoRawName(info) == kApplicationSignature;
    LogLine(SelectText(kTextCliInfoMode),
            SelectText(application ? kTextCliModeApplication : kTextCliModeBootLoader));
    output.Event(DeviceEvent(info));
    return {ExitCode::kSuccess,
            FormatText(SelectText(kTextStatusConnected), InfoDisplayName(info).c_str())};
}

CommandResult RunReset() {
    const LinkResult r = ResetDevice();
    if (r != LinkResult::kOk) {
        return {ExitCodeForLink(r), CommandFailureText(Command::kReset, r)};
    }
    return {ExitCode::kSuccess, SelectText(kTextCliResetDone)};
}

CommandResult RunWatch(CliShell& shell, const Output& output, int outFd) {
    // As the window after its start-up: the monitor's timer runs.
    shell.SetMonitorTimer(true);
    bool gone = false;
    while (!StopSignalled() && !gone) {
        shell.Wait(kWatchStepMs);
        gone = output.OutGone() || ReaderGone(outFd);
    }
    shell.SetMonitorTimer(false);
    // Nobody reads any more: ended as a closed pipe ends a command.
    return {gone ? ExitCode::kPipeClosed : ExitCode::kSuccess, {}};
}
