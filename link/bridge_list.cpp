#include "link/bridge_list.h"

#include "link/bridge.h"
#include "link/bridge_choice.h"
#include "link/hid_binding.h"

LinkResult ListBridges(std::vector<BridgeListing>& bridges) {
    bridges.clear();
    const LinkResult bound = BindHidLibrary();
    if (bound != kLinkOk) {
        return bound;
    }
    const HidApi& hid = BoundHid();
    hid_device_info* list = hid.enumerate(kBridgeVendorId, kBridgeProductId);
    for (hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->path == nullptr) {
            continue;
        }
        BridgeListing listing;
        listing.path = entry->path;
        listing.serialNumber = WideToUtf8(entry->serial_number);
        listing.manufacturer = WideToUtf8(entry->manufacturer_string);
        listing.product = WideToUtf8(entry->product_string);
        listing.isBridge =
            listing.manufacturer == kBridgeManufacturer && listing.product == kBridgeProduct;
        hid_device* probe = hid.openPath(entry->path);
        if (probe == nullptr) {
            listing.access = kLinkAccessDenied;
        } else {
            hid.close(probe);
        }
        bridges.push_back(std::move(listing));
    }
    if (list != nullptr) {
        hid.freeEnumeration(list);
    }
    return kLinkOk;
}
