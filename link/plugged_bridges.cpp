#include "link/plugged_bridges.h"

#include "base/utf8.h"
#include "link/bridge.h"
#include "link/bridge_lock.h"
#include "link/hid_binding.h"
#include "link/hid_device.h"
#include "link/link_state.h"
#include "link/preferred_bridge.h"

std::vector<PluggedBridge> ListPluggedBridges() {
    std::vector<PluggedBridge> bridges;
    if (BindHidLibrary() != LinkResult::kOk) {
        return bridges;
    }
    const LinkState& link = LinkRunState();
    const HidApi& hid = BoundHid();
    hid_device_info* list = hid.enumerate(kBridgeVendorId, kBridgeProductId);
    for (hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->path == nullptr || !FirstEntryOfPath(list, *entry)) {
            continue;
        }
        PluggedBridge bridge;
        bridge.path = entry->path;
        bridge.serialNumber = WideToUtf8(entry->serial_number);
        if (link.handle != nullptr && link.openedBridge.path == bridge.path) {
            bridge.use = BridgeUse::kOpenHere;
        }
        bridge.preferred = IsPreferred({bridge.path, bridge.serialNumber});
        bridges.push_back(std::move(bridge));
    }
    if (list != nullptr) {
        hid.freeEnumeration(list);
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
        bridge.use = probe.Acquire(bridge.path.c_str()) == BridgeLockResult::kInUse
                         ? BridgeUse::kElsewhere
                         : BridgeUse::kFree;
    }
}

bool ReleaseUnpreferredBridge() {
    const LinkState& link = LinkRunState();
    if (link.busy || link.handle == nullptr || !HasPreferredBridge() ||
        IsPreferred(link.openedBridge)) {
        return false;
    }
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
