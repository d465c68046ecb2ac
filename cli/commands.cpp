// list, info, reset and watch.
#include "cli/commands.h"

#include "base/text_format.h"
#include "cli/record_json.h"
#include "cli/stop_signals.h"
#include "device/device_info.h"
#include "device/reset.h"
#include "link/bridge_list.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// How often a watch looks for a stop signal between the monitor's ticks.
constexpr uint32_t kWatchStepMs = 50;

// A stable word for scripts, whatever the language.
const char* AccessWord(const BridgeListing& bridge) {
    // Tested first, so the access result of a device that is no bridge is never reported.
    if (!bridge.isBridge) {
        return "other-device";
    }
    switch (bridge.access) {
        case LinkResult::kOk:
            return "ready";
        case LinkResult::kAccessDenied:
            return "no-access";
        case LinkResult::kBridgeInUse:
            return "in-use";
        default:
            return "unusable";
    }
}

// Makes the same distinctions in the language of the run, but words each failure by its own link
// result, where AccessWord folds the rarer ones into "unusable".
std::string AccessText(const BridgeListing& bridge) {
    if (!bridge.isBridge) {
        return SelectText(kTextCliBridgeOther);
    }
    return bridge.access == LinkResult::kOk ? SelectText(kTextCliBridgeReady)
                                            : LinkResultText(bridge.access);
}

}  // namespace

// Only a failure of the listing itself changes the exit code. A bridge that is in use or refuses
// access is still listed, with its state, and finding none is a success with a count of 0.
CommandResult RunList(Output& output) {
    std::vector<BridgeListing> bridges;
    const LinkResult r = ListBridges(bridges);
    if (r != LinkResult::kOk) {
        return {ExitCodeForLink(r), LinkResultText(r)};
    }
    for (const BridgeListing& bridge : bridges) {
        // Each bridge is handed to Output twice, as a text line and as an event; the event carries
        // both the fixed word and the translated text for the state.
        output.Line(FormatText(SelectText(kTextCliBridgeLine), bridge.path.c_str(),
                               bridge.serialNumber.c_str(), bridge.manufacturer.c_str(),
                               bridge.product.c_str(), AccessText(bridge).c_str()));
        output.Event(JsonObject()
                         .Add("event", "bridge")
                         .Add("path", bridge.path)
                         .Add("serial_number", bridge.serialNumber)
                         .Add("manufacturer", bridge.manufacturer)
                         .Add("product", bridge.product)
                         .Add("state", AccessWord(bridge))
                         .Add("state_text", AccessText(bridge)));
    }
    return {ExitCode::kSuccess,
            FormatText(SelectText(kTextCliBridgesFound), static_cast<int>(bridges.size()))};
}

CommandResult RunInfo(Output& output) {
    DeviceInfo info{};
    const LinkResult r = ReadDeviceInfo(info);
    if (r != LinkResult::kOk) {
        return {ExitCodeForLink(r),
                FormatText(SelectText(kTextReadConfigError), LinkResultText(r).c_str())};
    }
    // Compared by the raw name, not the display name used in the result below. Any name other than
    // the application's signature is reported as the boot loader.
    const bool application = InfoRawName(info) == kApplicationSignature;
    LogLine(SelectText(kTextCliInfoMode),
            SelectText(application ? kTextCliModeApplication : kTextCliModeBootLoader));
    output.Event(DeviceEvent(info));
    return {ExitCode::kSuccess,
            FormatText(SelectText(kTextStatusConnected), InfoDisplayName(info).c_str())};
}

// Needs no Output, since success and failure alike are told through the returned text.
CommandResult RunReset() {
    const LinkResult r = ResetDevice();
    if (r != LinkResult::kOk) {
        return {ExitCodeForLink(r),
                FormatText(SelectText(kTextResetFailed), LinkResultText(r).c_str())};
    }
    return {ExitCode::kSuccess, SelectText(kTextCliResetDone)};
}

// Ctrl+C is the ordinary way for a watch to end, so it returns success with no text rather than
// kInterrupted.
CommandResult RunWatch(CliShell& shell) {
    // As the window after its start-up: the monitor's timer runs.
    shell.SetMonitorTimer(true);
    while (!StopSignalled()) {
        // The ticks run inside Wait. With a 200 ms period about four of these steps pass per tick,
        // and a stop signal is noticed at the end of the current step.
        shell.Wait(kWatchStepMs);
    }
    // The shell outlives this call, and a later Wait on it would otherwise go on ticking.
    shell.SetMonitorTimer(false);
    return {ExitCode::kSuccess, {}};
}
