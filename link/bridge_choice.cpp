#include "link/bridge_choice.h"

#include <hidapi/hidapi.h>

namespace {

std::string chosen;

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

void ChooseBridge(const std::string& pathOrSerial) {
    chosen = pathOrSerial;
}

const std::string& ChosenBridge() {
    return chosen;
}

bool IsChosenBridge(const hid_device_info& entry) {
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
        const auto code = static_cast<char32_t>(*text);
        // Surrogates and values past Unicode cannot stand in UTF-8.
        const bool valid = code < 0xD800 || (code > 0xDFFF && code <= 0x10FFFF);
        AppendUtf8(utf8, valid ? code : U'\uFFFD');
    }
    return utf8;
}
