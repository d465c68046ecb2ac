/*
 * Keeps one wanted path or serial number in the link's run state and matches enumerated devices
 * against it as exact text.
 */
#include "link/bridge_choice.h"

#include <hidapi/hidapi.h>

#include "base/utf8.h"
#include "link/link_state.h"

void ChooseBridge(const std::string& pathOrSerial) {
    LinkRunState().chosenBridge = pathOrSerial;
}

const std::string& ChosenBridge() {
    return LinkRunState().chosenBridge;
}

bool IsChosenBridge(const hid_device_info& entry) {
    const std::string& chosen = ChosenBridge();
    if (chosen.empty()) {
        return true;
    }
    if (entry.path != nullptr && chosen == entry.path) {
        return true;
    }
    // A device without a serial number can match by path only.
    return entry.serial_number != nullptr && chosen == WideToUtf8(entry.serial_number);
}
