// The USB port a bridge is plugged into, as the kernel names it: "1-2.3" is
// port 3 of the hub on port 2 of bus 1. Unlike the node (/dev/hidrawN), it
// stays the same when the bridge is plugged in again: a station's bays are
// its ports.
#pragma once

#include <string>

// The port of the bridge at `path`, read from sysfs under `sysfsRoot` for
// its hidraw node: the USB device above the node gives its bus number and
// its path of ports. A path that is no hidraw node of the kernel's (the
// virtual controller's) or a node sysfs does not place is its own port.
std::string BridgePortOf(const std::string& path, const std::string& sysfsRoot = "/sys");

// Whether `text` is a USB port as the kernel names one: a bus number, '-',
// and port numbers joined by '.'.
bool IsUsbPortName(const std::string& text);
