#include "link/bridges/bridge_port.h"

#include <fstream>

namespace {

// How far above the node the USB device may stand: the HID device, its
// interface, the USB device.
constexpr int kLevelsAbove = 6;

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The first line of a sysfs attribute, or empty when there is none.
std::string ReadAttribute(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

}  // namespace

bool IsUsbPortName(const std::string& text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos || !AllDigits(text.substr(0, dash))) {
        return false;
    }
    std::size_t from = dash + 1;
    for (;;) {
        const std::size_t dot = text.find('.', from);
        if (!AllDigits(
                text.substr(from, dot == std::string::npos ? std::string::npos : dot - from))) {
            return false;
        }
        if (dot == std::string::npos) {
            return true;
        }
        from = dot + 1;
    }
}

std::string BridgePortOf(const std::string& path, const std::string& sysfsRoot) {
    const std::string nodeFolder = "/dev/";
    if (!path.starts_with(nodeFolder)) {
        return path;
    }
    const std::string node = path.substr(nodeFolder.size());
    if (!node.starts_with("hidraw") || node.find('/') != std::string::npos) {
        return path;
    }
    // The kernel resolves each ".." from where the links led, so the walk
    // needs no link read: the node's device, then each one above it, until
    // the one that names its bus and its path of ports (a USB device).
    std::string folder = sysfsRoot + "/class/hidraw/" + node + "/device";
    for (int level = 0; level < kLevelsAbove; ++level, folder += "/..") {
        const std::string bus = ReadAttribute(folder + "/busnum");
        const std::string ports = ReadAttribute(folder + "/devpath");
        if (bus.empty() && ports.empty()) {
            continue;
        }
        const std::string port = bus + "-" + ports;
        return IsUsbPortName(port) ? port : path;
    }
    return path;
}
