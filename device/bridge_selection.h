// Which bridge a command acts on: the one plugged in, or the one named (by
// its path or USB serial number, or by its controller's serial number);
// never another. The choice is made before the command opens anything, and
// the link then opens that bridge's path alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/bridge_survey.h"
#include "link/result.h"

// What the user named (the command line's --device and --serial); neither:
// the one bridge plugged in.
struct BridgeRequest {
    std::string device;
    std::optional<uint32_t> serialNumber;
};

enum class SelectionEnd {
    kChosen,       // `path` is the bridge
    kNonePlugged,  // nothing named, and no bridge plugged in
    kNoMatch,      // no bridge is the one named
    kSeveral,      // several plugged in and nothing named, or several match
    kLinkFailed,   // the HID library cannot be bound: `link` says why
};

struct BridgeSelection {
    SelectionEnd end = SelectionEnd::kNonePlugged;
    std::string path;
    LinkResult link = LinkResult::kOk;
    // What a refusal names: every bridge plugged in (kNoMatch), or those
    // that would do (kSeveral); `surveyed` when their controllers were read.
    std::vector<SurveyedBridge> shown;
    bool surveyed = false;
};

// Looks at the bridges plugged in now: the HID library's list alone, and
// with --serial, or to list several, their controllers one at a time.
BridgeSelection SelectBridge(const BridgeRequest& request);

// Once a selection's path is chosen (ChooseBridge, link/bridges/bridge_choice.h):
// opens it; one that another program holds is tried again for a moment (the
// status line says why meanwhile).
LinkResult OpenChosenBridge();
// The chosen bridge opened and its controller read; else closed again, and why.
LinkResult ReachChosenController();

// One look for the controller a request names: the bridge selected and, when
// one is, chosen and its controller reached.
struct ControllerLook {
    BridgeSelection selection;
    LinkResult reached = LinkResult::kOk;  // of the bridge chosen
};
ControllerLook LookForController(const BridgeRequest& request);

enum class WaitEnd {
    kFinal,    // the last look found the controller, or waiting could not change it
    kElapsed,  // `seconds` passed without that
    kStopped,  // `stopped` said so before the next look
};
struct ControllerWait {
    WaitEnd end = WaitEnd::kStopped;
    ControllerLook last;
};
// Looks every `lookMs`, in the shell's waits, until the controller answers
// or waiting longer could not change how the last look ended (several
// match, the HID library unbound, the bridge another program's), `seconds`
// have passed (none: no end), or `stopped`.
ControllerWait AwaitController(const BridgeRequest& request, std::optional<uint32_t> seconds,
                               uint32_t lookMs, const std::function<bool()>& stopped);
