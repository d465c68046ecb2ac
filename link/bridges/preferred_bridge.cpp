/*
 * Holds the preferred identity in the link's run state and matches enumerated entries and opened
 * bridges against it. For a search, ListHoldsPreferredBridge looks through the list once, and its
 * answer goes to IsPreferredBridge with each entry.
 */
#include "link/bridges/preferred_bridge.h"

#include <hidapi/hidapi.h>

#include "base/utf8.h"
#include "link/link_state.h"

namespace {

bool HasPreference(const BridgeIdentity& preferred) {
    return !preferred.serialNumber.empty() || !preferred.path.empty();
}

// Needs a preference to be set, else two empty paths would match. A preferred serial number "A1"
// with path "/dev/hidraw0" matches "A1" at "/dev/hidraw3", but not "B2" at "/dev/hidraw0".
bool IsThePreferredOne(const BridgeIdentity& preferred, const BridgeIdentity& bridge) {
    if (!preferred.serialNumber.empty()) {
        return bridge.serialNumber == preferred.serialNumber;
    }
    return bridge.path == preferred.path;
}

BridgeIdentity IdentityOf(const hid_device_info& entry) {
    // A null path becomes an empty string, since a std::string must not be built from a null
    // pointer.
    return {entry.path != nullptr ? entry.path : "", WideToUtf8(entry.serial_number)};
}

}  // namespace

void PreferBridge(const BridgeIdentity& bridge) {
    LinkRunState().preferredBridge = bridge;
}

const BridgeIdentity& PreferredBridge() {
    return LinkRunState().preferredBridge;
}

bool HasPreferredBridge() {
    return HasPreference(PreferredBridge());
}

bool IsPreferred(const BridgeIdentity& bridge) {
    const BridgeIdentity& preferred = PreferredBridge();
    return HasPreference(preferred) && IsThePreferredOne(preferred, bridge);
}

bool IsPreferredBridge(const hid_device_info& entry, bool preferredListed) {
    return !preferredListed || IsThePreferredOne(PreferredBridge(), IdentityOf(entry));
}

bool ListHoldsPreferredBridge(const hid_device_info* list) {
    const BridgeIdentity& preferred = PreferredBridge();
    if (!HasPreference(preferred)) {
        return false;
    }
    for (const hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
        // An entry without a path cannot be opened by path, so it does not count even when its
        // serial number matches.
        if (entry->path != nullptr && IsThePreferredOne(preferred, IdentityOf(*entry))) {
            return true;
        }
    }
    return false;
}
