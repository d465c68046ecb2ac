// Bridges that umockdev fakes on the kernel's side, for Debian's own HID
// library and libudev: for each one a USB device with its IDs and strings,
// its interface, a HID device with its uevent and report descriptor, and a
// hidraw node whose ioctls the virtual controller's model answers. Programs
// started with Environment() see them as plugged-in bridges.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/model.h"

struct _UMockdevTestbed;

struct FakeBridge {
    std::wstring serialNumber;
    std::wstring product = L"I2C-VOSKET";
    // Two top-level collections in the report descriptor, as some bridges
    // have: hidapi lists the node once per collection.
    bool twoCollections = false;
    // The USB port it is plugged into, as sysfs names its USB device
    // ("1-2.3"); empty: port N + 1 of bus 1 for bridge N.
    std::string port{};
};

class FakeBridges {
  public:
    explicit FakeBridges(const std::vector<FakeBridge>& bridges = {FakeBridge{}});
    ~FakeBridges();
    FakeBridges(const FakeBridges&) = delete;
    FakeBridges& operator=(const FakeBridges&) = delete;

    // The environment of a program that should see the bridges: umockdev's
    // library and the tests' own fakes preloaded, and the note of the loaded
    // HID library.
    std::vector<std::string> Environment() const;
    // The device node of bridge `index`, "/dev/hidrawN".
    static std::string NodePath(int index);
    // The node's permission bits, as an ordinary user meets them.
    void SetNodeMode(int index, mode_t mode);
    // The node goes, its device stays in sysfs: gone between listing and opening.
    void RemoveNode(int index);
    // How many reports the programs sent to or read from bridge `index`.
    int Exchanges(int index);
    // What the programs started so far mapped of HID libraries, one
    // "<pid> <path>" line per mapping, or "<pid> (no HID library)".
    std::vector<std::string> LoadedHidLibraries() const;

    // Runs `change` on the model, between two ioctls.
    template <typename F>
    auto WithModel(F change) {
        std::lock_guard<std::mutex> lock(mutex_);
        return change(model_);
    }

  private:
    struct Node;
    static int HandleIoctl(void* handler, void* client, Node* node);
    static void ForgetClient(void* handler, void* client, Node* node);
    void AddBridge(int index, const FakeBridge& bridge);

    std::mutex mutex_;
    sim::Model model_;
    _UMockdevTestbed* testbed_ = nullptr;
    std::string root_;
    std::string note_;
    std::vector<std::unique_ptr<Node>> nodes_;
};
