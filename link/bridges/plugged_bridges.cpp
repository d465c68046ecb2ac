/*
 * Builds a snapshot of the plugged bridges from the unprobed listing and the link's state; a
 * separate step then fills in which ones are held elsewhere. The move to the preferred bridge does
 * not use that snapshot: it enumerates afresh, so it acts on what is listed at that moment.
 */
#include "link/bridges/plugged_bridges.h"

#include "link/bridge.h"
#include "link/bridge_lock.h"
#include "link/bridges/bridge_list.h"
#include "link/bridges/preferred_bridge.h"
#include "link/hid_binding.h"
#include "link/hid_device.h"
#include "link/link_state.h"

std::vector<PluggedBridge> ListPluggedBridges() {
    std::vector<PluggedBridge> bridges;
    std::vector<BridgeListing> listed;
    if (ListBridges(listed, BridgeProbe::kNone) != LinkResult::kOk) {
        return bridges;
    }
    const LinkState& link = LinkRunState();
    for (const BridgeListing& listing : listed) {
        PluggedBridge bridge;
        bridge.path = listing.path;
        bridge.serialNumber = listing.serialNumber;
        if (link.handle != nullptr && link.openedBridge.path == bridge.path) {
            bridge.use = BridgeUse::kOpenHere;
        }
        bridge.preferred = IsPreferred({bridge.path, bridge.serialNumber});
        bridges.push_back(std::move(bridge));
    }
    return bridges;
}

void ProbeBridgesInUse(std::vector<PluggedBridge>& bridges) {
    for (PluggedBridge& bridge : bridges) {
        // Our own lock on the open bridge would answer "in use".
        if (bridge.use == BridgeUse::kOpenHere) {
            continue;
        }
        BridgeLock probe;
        // Every answer but kInUse, kNotLockable included, is recorded as kFree.
        bridge.use = probe.Acquire(bridge.path.c_str()) == BridgeLockResult::kInUse
                         ? BridgeUse::kElsewhere
                         : BridgeUse::kFree;
    }
}

bool ReleaseUnpreferredBridge() {
    const LinkState& link = LinkRunState();
    // An event handler can run inside an exchange that is pumping events; closing the bridge then
    // would take the handle from under that exchange.
    if (link.busy || link.handle == nullptr || !HasPreferredBridge() ||
        IsPreferred(link.openedBridge)) {
        return false;
    }
    // An open handle means the library is already bound, so no bind is needed here.
    const HidApi& hid = BoundHid();
    hid_device_info* list = hid.enumerate(kBridgeVendorId, kBridgeProductId);
    const bool listed = ListHoldsPreferredBridge(list);
    if (list != nullptr) {
        hid.freeEnumeration(list);
    }
    if (listed) {
        CloseBridge();
    }
    return listed;
}
