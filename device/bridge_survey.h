// The controller behind each bridge, read one bridge at a time: for a front
// end that lists the bridges with their controllers, or chooses a bridge by
// the serial number its controller reports.
#pragma once

#include <optional>
#include <vector>

#include "device/device_info.h"
#include "link/bridges/bridge_list.h"
#include "link/result.h"

struct SurveyedBridge {
    // As listed; for the bridge, `access` says how opening it ended.
    BridgeListing bridge;
    // Once opened: how reading its controller's device information ended.
    LinkResult read = LinkResult::kOk;
    // What the controller reported, when it could be read.
    std::optional<DeviceInfo> info;
};

// Opens each of `bridges` that is the bridge by its path (under its lock),
// reads its controller's device information and closes it again, one after
// the other; other devices with the IDs are left as listed, nothing read.
// A bridge another program holds is tried again until kHeldBridgePatienceMs
// after the survey began. A bridge open before is closed first; the link's
// choice is left as it was.
std::vector<SurveyedBridge> SurveyBridges(const std::vector<BridgeListing>& bridges);
