#include "sim/plug_file.h"

#include <utility>

#include "sim/file_stamp.h"
#include "sim/key_value_file.h"

namespace sim {

namespace {

// The file is looked at no more often than this: the model is entered at
// every HID call, thousands of times a second while a program polls.
constexpr auto kLookInterval = std::chrono::milliseconds(10);

// The bridge a key names for `name` ("plugged" or "bridgeN.plugged" for
// "plugged"), or -1.
int BridgeOfKey(const std::string& key, const std::string& name) {
    if (key == name) {
        return 0;
    }
    const std::string prefix = "bridge";
    const std::string suffix = "." + name;
    if (key.size() != prefix.size() + 1 + suffix.size() || key.rfind(prefix, 0) != 0 ||
        key.compare(prefix.size() + 1, suffix.size(), suffix) != 0) {
        return -1;
    }
    const char digit = key[prefix.size()];
    return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

}  // namespace

void PlugFile::Follow(std::string path) {
    path_ = std::move(path);
    read_ = FileStamp{};
    nextLook_ = {};
}

bool PlugFile::Apply(Model& model) {
    if (path_.empty()) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook_) {
        return false;
    }
    nextLook_ = now + kLookInterval;
    const FileStamp stamp = StampOfFile(path_);
    if (stamp == read_) {
        return false;
    }
    read_ = stamp;
    const std::optional<KeyValues> keys = ReadKeyValueFile(path_);
    if (!keys) {
        return false;
    }
    for (const auto& [key, value] : *keys) {
        if (value != "0" && value != "1") {
            continue;
        }
        if (Bridge* bridge = model.FindBridge(BridgeOfKey(key, "plugged"))) {
            bridge->SetPlugged(value == "1");
        }
        // Whether its node may be opened: udev grants access a moment after
        // a bridge is plugged in.
        if (Bridge* bridge = model.FindBridge(BridgeOfKey(key, "openable"))) {
            bridge->identity.openable = value == "1";
        }
    }
    return true;
}

}  // namespace sim
