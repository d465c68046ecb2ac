/*
 * Lists the devices with the bridge's IDs in two ways that share one walk: bind the HID library,
 * enumerate, pass over entries without a path or with one already seen, free the list. ListBridges
 * keeps devices with other names too, marked by isBridge, and tries to open each;
 * FindPresentBridges opens none and returns only those whose names match. Finding nothing is no
 * failure: the result is kOk with an empty vector.
 */
#include "link/bridge_list.h"

#include "base/utf8.h"
#include "link/bridge.h"
#include "link/bridge_choice.h"
#include "link/bridge_lock.h"
#include "link/hid_binding.h"
#include "link/hid_device.h"

LinkResult ListBridges(std::vector<BridgeListing>& bridges) {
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
        listing.manufacturer = WideToUtf8(entry->manufacturer_string);
        listing.product = WideToUtf8(entry->product_string);
        listing.isBridge =
            listing.manufacturer == kBridgeManufacturer && listing.product == kBridgeProduct;
        // A bridge another program holds is not touched. The lock taken to
        // find out is let go at once.
        BridgeLock lock;
        // Only a lock held elsewhere rules out the trial opening; a node that cannot be locked is
        // still tried. OpenHidPath writes its result into listing.access, kOk included, so the
        // handle itself is not needed further.
        if (lock.Acquire(entry->path) == BridgeLockResult::kInUse) {
            listing.access = LinkResult::kBridgeInUse;
        } else if (hid_device* probe = OpenHidPath(hid, entry->path, listing.access);
                   probe != nullptr) {
            hid.close(probe);
        }
        bridges.push_back(std::move(listing));
    }
    if (list != nullptr) {
        hid.freeEnumeration(list);
    }
    return LinkResult::kOk;
}

LinkResult FindPresentBridges(std::vector<BridgeIdentity>& bridges) {
    bridges.clear();
    const LinkResult bound = BindHidLibrary();
    if (bound != LinkResult::kOk) {
        return bound;
    }
    const HidApi& hid = BoundHid();
    hid_device_info* list = hid.enumerate(kBridgeVendorId, kBridgeProductId);
    for (hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->path == nullptr || !FirstEntryOfPath(list, *entry) ||
            WideToUtf8(entry->manufacturer_string) != kBridgeManufacturer ||
            WideToUtf8(entry->product_string) != kBridgeProduct) {
            continue;
        }
        // BridgeIdentity owns its strings, so they outlast the list freed below. The port stays
        // empty here.
        bridges.push_back({entry->path, WideToUtf8(entry->serial_number)});
    }
    if (list != nullptr) {
        hid.freeEnumeration(list);
    }
    return LinkResult::kOk;
}
