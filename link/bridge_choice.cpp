#include "link/bridge_choice.h"

#include <hidapi/hidapi.h>

#include "base/text_format.h"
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
    return entry.serial_number != nullptr && chosen == WideToUtf8(entry.serial_number);
}

std::string WideToUtf8(const wchar_t* text) {
    std::string utf8;
    if (text == nullptr) {
        return utf8;
    }
    for (; *text != 0; ++text) {
        AppendUtf8(utf8, static_cast<char32_t>(*text));
    }
    return utf8;
}
