/*
 * Keeps one exact path in the link's run state and tests enumerated entries against it; while it
 * is empty, every entry passes.
 */
#include "link/bridges/bridge_choice.h"

#include <hidapi/hidapi.h>

#include "link/link_state.h"

void ChooseBridge(const std::string& path) {
    LinkRunState().chosenBridge = path;
}

const std::string& ChosenBridge() {
    return LinkRunState().chosenBridge;
}

bool IsChosenBridge(const hid_device_info& entry) {
    const std::string& chosen = ChosenBridge();
    return chosen.empty() || (entry.path != nullptr && chosen == entry.path);
}
