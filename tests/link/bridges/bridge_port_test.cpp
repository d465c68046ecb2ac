// A bridge's USB port, read from a sysfs laid out as the kernel lays it out:
// /sys/class/hidraw/hidrawN a link into /sys/devices, its `device` link to
// the HID device, which stands in the USB interface, in the USB device.
#include "link/bridges/bridge_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/settings/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Puts the node hidraw`minor` under the USB device at `port` into `root`,
// as the kernel's sysfs has it.
void AddHidrawNode(const fs::path& root, const std::string& port, int minor) {
    const std::string bus = port.substr(0, port.find('-'));
    const fs::path usb = root / "devices/pci0000:00/0000:00:14.0" / ("usb" + bus) / port;
    const fs::path hid = usb / (port + ":1.0") / ("0003:FFFF:2015.000" + std::to_string(minor));
    const std::string node = "hidraw" + std::to_string(minor);
    fs::create_directories(hid / "hidraw" / node);
    WriteBytes((usb / "busnum").string(), bus + "\n");
    WriteBytes((usb / "devpath").string(), port.substr(port.find('-') + 1) + "\n");
    // The root hub names its bus too, with port path 0: never reached first.
    WriteBytes((usb.parent_path() / "busnum").string(), bus + "\n");
    WriteBytes((usb.parent_path() / "devpath").string(), "0\n");
    fs::create_directory_symlink("../../../" + hid.filename().string(),
                                 hid / "hidraw" / node / "device");
    fs::create_directories(root / "class/hidraw");
    fs::create_directory_symlink(fs::relative(hid / "hidraw" / node, root / "class/hidraw"),
                                 root / "class/hidraw" / node);
}

TEST(BridgePort, TheKernelsNodeStandsOnTheUsbPortOfItsDevice) {
    const TempFolder sysfs;
    AddHidrawNode(sysfs.Path(), "1-2.3", 4);
    AddHidrawNode(sysfs.Path(), "3-1", 0);
    const std::string root = sysfs.Path().string();
    EXPECT_EQ(BridgePortOf("/dev/hidraw4", root), "1-2.3");
    EXPECT_EQ(BridgePortOf("/dev/hidraw0", root), "3-1");
    // A node sysfs does not place, or a path of no hidraw node: its own port.
    EXPECT_EQ(BridgePortOf("/dev/hidraw9", root), "/dev/hidraw9");
    EXPECT_EQ(BridgePortOf("sim:1", root), "sim:1");
    EXPECT_EQ(BridgePortOf("/tmp/x/hidraw4", root), "/tmp/x/hidraw4");
    EXPECT_EQ(BridgePortOf("/dev/hidraw4/../hidraw0", root), "/dev/hidraw4/../hidraw0");
}

TEST(BridgePort, WhatAPortNameIs) {
    for (const char* port : {"1-2", "1-2.3", "12-1.4.2.7"}) {
        EXPECT_TRUE(IsUsbPortName(port)) << port;
    }
    for (const char* other : {"", "1", "1-", "-2", "1-2.", "1-.2", "usb1", "1-2:1.0", "a-2"}) {
        EXPECT_FALSE(IsUsbPortName(other)) << other;
    }
}

}  // namespace
