/*
 * Turns the HID library's enumeration into listings that own their strings and, on request, tries
 * a lock and an open on each device. FindPresentBridges runs the same listing without that trial
 * and keeps the entries whose manufacturer and product strings match. The library is bound first,
 * since enumerating and opening both go through its functions.
 */
#include "link/bridges/bridge_list.h"

#include "base/utf8.h"
#include "link/bridge.h"
#include "link/bridge_lock.h"
#include "link/bridges/bridge_port.h"
#include "link/hid_binding.h"
#include "link/hid_device.h"

namespace {

// Whether the device at `path` can be opened. A bridge another program holds
// is not touched; the lock taken to find out is let go at once.
LinkResult ProbeAccess(const HidApi& hid, const char* path) {
    BridgeLock lock;
    // Only kInUse ends the probe; after kNotLockable, which Acquire returns on Windows, the result
    // of the open decides.
    if (lock.Acquire(path) == BridgeLockResult::kInUse) {
        return LinkResult::kBridgeInUse;
    }
    LinkResult access = LinkResult::kOk;
    if (hid_device* opened = OpenHidPath(hid, path, access); opened != nullptr) {
        hid.close(opened);
    }
    return access;
}

}  // namespace

LinkResult ListBridges(std::vector<BridgeListing>& bridges, BridgeProbe probe) {
    bridges.clear();
    const LinkResult bound = BindHidLibrary();
    if (bound != LinkResult::kOk) {
        return bound;
    }
    const HidApi& hid = BoundHid();
    hid_device_info* list = hid.enumerate(kBridgeVendorId, kBridgeProductId);
    for (hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->path == nullptr || !FirstEntryOfPath(list, *entry)) {
            continue;
        }
        BridgeListing listing;
        listing.path = entry->path;
        listing.serialNumber = WideToUtf8(entry->serial_number);
        listing.port = BridgePortOf(listing.path);
        listing.manufacturer = WideToUtf8(entry->manufacturer_string);
        listing.product = WideToUtf8(entry->product_string);
        listing.isBridge =
            listing.manufacturer == kBridgeManufacturer && listing.product == kBridgeProduct;
        if (probe == BridgeProbe::kOpenEach) {
            listing.access = ProbeAccess(hid, entry->path);
        }
        bridges.push_back(std::move(listing));
    }
    // Freed only after the loop, because the probes read entry->path from this list; the listings
    // hold their own copies.
    if (list != nullptr) {
        hid.freeEnumeration(list);
    }
    return LinkResult::kOk;
}

LinkResult FindPresentBridges(std::vector<BridgeIdentity>& bridges) {
    bridges.clear();
    std::vector<BridgeListing> listed;
    const LinkResult r = ListBridges(listed, BridgeProbe::kNone);
    // When binding failed, `listed` is empty, so the loop adds nothing and the reason is returned.
    for (const BridgeListing& bridge : listed) {
        if (bridge.isBridge) {
            bridges.push_back({bridge.path, bridge.serialNumber, bridge.port});
        }
    }
    return r;
}
