/*
 * Finds the one bridge a request means, opens it and checks that its controller answers.
 * SelectBridge only decides on a path; LookForController hands that path to the link with
 * ChooseBridge and then opens and reads it, an order that matters because OpenBridge acts on the
 * link's current choice. AwaitController repeats such looks until one is final, the time is up or
 * it is stopped. After a look that reached the controller the bridge is left open for the caller.
 */
#include "device/bridge_selection.h"

#include "device/device_info.h"
#include "link/bridge.h"
#include "link/bridges/bridge_choice.h"
#include "link/bridges/bridge_list.h"
#include "link/bridges/bridge_patience.h"
#include "link/clock.h"
#include "ui/shell.h"

namespace {

// The devices with the IDs that are the bridge, as listed.
std::vector<BridgeListing> PluggedBridges(const std::vector<BridgeListing>& listed) {
    std::vector<BridgeListing> bridges;
    for (const BridgeListing& bridge : listed) {
        if (bridge.isBridge) {
            bridges.push_back(bridge);
        }
    }
    return bridges;
}

// Puts plain listings into the type a refusal shows, with no controller information; it goes with
// `surveyed` false.
std::vector<SurveyedBridge> Unsurveyed(const std::vector<BridgeListing>& bridges) {
    std::vector<SurveyedBridge> shown;
    for (const BridgeListing& bridge : bridges) {
        shown.emplace_back().bridge = bridge;
    }
    return shown;
}

BridgeSelection Chosen(const std::string& path) {
    BridgeSelection selection;
    selection.end = SelectionEnd::kChosen;
    selection.path = path;
    return selection;
}

// Whether waiting longer could not change how `look` ended.
bool LookIsFinal(const ControllerLook& look) {
    switch (look.selection.end) {
        case SelectionEnd::kSeveral:
        case SelectionEnd::kLinkFailed:
            return true;
        // A bridge may still be plugged in, or a controller begin to answer, so these are worth
        // another look.
        case SelectionEnd::kNoMatch:
        case SelectionEnd::kNonePlugged:
            return false;
        case SelectionEnd::kChosen:
            break;
    }
    // Another program's bridge stays refused, as without the wait; any other
    // failure may pass (a controller restarting, access granted by udev a
    // moment after the bridge is plugged in).
    return look.reached == LinkResult::kOk || look.reached == LinkResult::kBridgeInUse;
}

BridgeSelection Refused(SelectionEnd end, std::vector<SurveyedBridge> shown, bool surveyed) {
    BridgeSelection selection;
    selection.end = end;
    selection.shown = std::move(shown);
    selection.surveyed = surveyed;
    return selection;
}

// Every controller is read: the one with the serial number is the choice.
BridgeSelection SelectBySerialNumber(const std::vector<BridgeListing>& bridges, uint32_t serial) {
    std::vector<SurveyedBridge> surveyed = SurveyBridges(bridges);
    std::vector<SurveyedBridge> matches;
    for (const SurveyedBridge& bridge : surveyed) {
        // A controller that could not be read has no `info` and cannot match. If it was the one
        // wanted, the result is kNoMatch, and the survey shown tells how each bridge fared.
        if (bridge.info && InfoSerialNumber(*bridge.info) == serial) {
            matches.push_back(bridge);
        }
    }
    if (matches.size() == 1) {
        return Chosen(matches.front().bridge.path);
    }
    if (matches.empty()) {
        return Refused(SelectionEnd::kNoMatch, std::move(surveyed), true);
    }
    return Refused(SelectionEnd::kSeveral, std::move(matches), true);
}

// By the HID library's list alone; several that match are read, so that the
// refusal can show their controllers' serial numbers to choose by.
BridgeSelection SelectByDevice(const std::vector<BridgeListing>& bridges,
                               const std::string& device) {
    std::vector<BridgeListing> matches;
    for (const BridgeListing& bridge : bridges) {
        // Either name must match in full. Two bridges that report the same USB serial number both
        // match, and the result is kSeveral.
        if (bridge.path == device || bridge.serialNumber == device) {
            matches.push_back(bridge);
        }
    }
    if (matches.size() == 1) {
        return Chosen(matches.front().path);
    }
    if (matches.empty()) {
        return Refused(SelectionEnd::kNoMatch, Unsurveyed(bridges), false);
    }
    return Refused(SelectionEnd::kSeveral, SurveyBridges(matches), true);
}

}  // namespace

BridgeSelection SelectBridge(const BridgeRequest& request) {
    std::vector<BridgeListing> listed;
    // No probe: nothing is opened for the list, so a bridge's access is learned only by a survey
    // or by opening it.
    const LinkResult r = ListBridges(listed, BridgeProbe::kNone);
    if (r != LinkResult::kOk) {
        BridgeSelection failed;
        failed.end = SelectionEnd::kLinkFailed;
        failed.link = r;
        return failed;
    }
    const std::vector<BridgeListing> bridges = PluggedBridges(listed);
    // The controller's serial number goes first: when both names are given, `device` is not looked
    // at.
    if (request.serialNumber) {
        return SelectBySerialNumber(bridges, *request.serialNumber);
    }
    if (!request.device.empty()) {
        return SelectByDevice(bridges, request.device);
    }
    // A single bridge is chosen unread, even if another program holds it; opening it will tell.
    if (bridges.size() == 1) {
        return Chosen(bridges.front().path);
    }
    if (bridges.empty()) {
        return Refused(SelectionEnd::kNonePlugged, {}, false);
    }
    return Refused(SelectionEnd::kSeveral, SurveyBridges(bridges), true);
}

LinkResult OpenChosenBridge() {
    const LinkResult opened = OpenBridge();
    // The first try does not wait, so the status line changes only when the bridge is really held.
    // Any other result, good or bad, is returned at once.
    if (opened != LinkResult::kBridgeInUse) {
        return opened;
    }
    CurrentShell().SetStatusLine(LinkResultText(opened));
    return OpenBridgePatiently(kHeldBridgePatienceMs);
}

LinkResult ReachChosenController() {
    LinkResult r = OpenChosenBridge();
    if (r == LinkResult::kOk) {
        // The information itself is dropped: the read only proves that the controller answers.
        DeviceInfo info{};
        r = ReadDeviceInfoRecord(info);
        if (r == LinkResult::kOk) {
            return r;
        }
    }
    // Reached after a failed open and after a failed read, so no failure leaves the bridge open
    // and the next look starts afresh.
    CloseBridge();
    return r;
}

ControllerLook LookForController(const BridgeRequest& request) {
    ControllerLook look{SelectBridge(request)};
    // Without a chosen bridge `reached` keeps its kOk, so check `selection.end` before relying on
    // it.
    if (look.selection.end == SelectionEnd::kChosen) {
        ChooseBridge(look.selection.path);
        look.reached = ReachChosenController();
    }
    return look;
}

ControllerWait AwaitController(const BridgeRequest& request, std::optional<uint32_t> seconds,
                               uint32_t lookMs, const std::function<bool()>& stopped) {
    const uint64_t start = MonotonicMicroseconds();
    ControllerWait wait;
    for (;;) {
        // Asked before each look. If it is true the first time, no look was made and `wait.last`
        // holds only its defaults.
        if (stopped()) {
            wait.end = WaitEnd::kStopped;
            return wait;
        }
        wait.last = LookForController(request);
        if (LookIsFinal(wait.last)) {
            wait.end = WaitEnd::kFinal;
            return wait;
        }
        // Checked after the look, so 0 seconds still gives one full look, and the last look may
        // end past the limit. The product is taken in 64 bits: 5000 seconds are 5,000,000,000
        // microseconds, more than 32 bits hold.
        if (seconds && MonotonicMicroseconds() - start >= uint64_t{*seconds} * 1000000) {
            wait.end = WaitEnd::kElapsed;
            return wait;
        }
        // The pause starts when a look has ended, so looks begin `lookMs` plus the length of a
        // look apart.
        PumpWait(lookMs);
    }
}
