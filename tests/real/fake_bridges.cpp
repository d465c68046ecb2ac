#include "tests/real/fake_bridges.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "base/utf8.h"

namespace {

// Goes into both the "dev" attribute and the MAJOR property, which have to agree.
constexpr int kHidrawMajor = 245;

// One vendor-defined collection with feature report 1 of 37 data bytes, the
// report the bridge speaks; the second collection, when asked for, holds
// report 2.
std::vector<uint8_t> ReportDescriptor(bool twoCollections) {
    std::vector<uint8_t> descriptor = {
        0x06, 0x00, 0xFF,  // usage page (vendor defined 0xFF00)
        0x09, 0x01,        // usage 1
        0xA1, 0x01,        // collection (application)
        0x85, 0x01,        //   report ID 1
        0x09, 0x01,        //   usage 1
        0x15, 0x00,        //   logical minimum 0
        0x26, 0xFF, 0x00,  //   logical maximum 255
        0x75, 0x08,        //   report size 8
        0x95, 0x25,        //   report count 37
        0xB1, 0x02,        //   feature (data, variable, absolute)
        0xC0,              // end collection
    };
    // The descriptor grows from 23 to 41 bytes, while the device still has a single hidraw node,
    // so a listing can show the same path twice.
    if (twoCollections) {
        const std::vector<uint8_t> second = {0x06, 0x00, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02,
                                             0x09, 0x02, 0x75, 0x08, 0x95, 0x25, 0xB1, 0x02, 0xC0};
        descriptor.insert(descriptor.end(), second.begin(), second.end());
    }
    return descriptor;
}

std::string Utf8(const std::wstring& text) {
    return WideToUtf8(text.c_str());
}

// A string umockdev hands over, as std::string.
std::string Take(gchar* text) {
    // Takes ownership of the text: it is copied, then freed. Null gives an empty string, and
    // g_free accepts null.
    std::string taken = text != nullptr ? text : "";
    g_free(text);
    return taken;
}

}  // namespace

// One hidraw node: its report descriptor and the model's handle of each
// client (an open descriptor of a program).
struct FakeBridges::Node {
    FakeBridges* owner = nullptr;
    int index = 0;
    std::vector<uint8_t> descriptor;
    std::map<void*, hid_device*> handles;
    int exchanges = 0;
    UMockdevIoctlBase* handler = nullptr;
};

FakeBridges::FakeBridges(const std::vector<FakeBridge>& bridges) {
    testbed_ = umockdev_testbed_new();
    root_ = Take(umockdev_testbed_get_root_dir(testbed_));
    note_ = root_ + "/loaded-hid-libraries.txt";
    // The bridges must exist in the model first, because AddBridge dereferences FindBridge(index)
    // unchecked.
    model_.SetBridgeCount(static_cast<int>(bridges.size()));
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        AddBridge(static_cast<int>(i), bridges[i]);
    }
}

FakeBridges::~FakeBridges() {
    // Handlers are detached while the testbed and the nodes they point to still exist; only then
    // are the references dropped.
    for (const std::unique_ptr<Node>& node : nodes_) {
        umockdev_testbed_detach_ioctl(testbed_, NodePath(node->index).c_str(), nullptr);
        g_object_unref(node->handler);
    }
    g_object_unref(testbed_);
}

std::string FakeBridges::NodePath(int index) {
    return "/dev/hidraw" + std::to_string(index);
}

void FakeBridges::AddBridge(int index, const FakeBridge& bridge) {
    sim::Bridge& modelled = *model_.FindBridge(index);
    modelled.identity.serialNumber = bridge.serialNumber;
    modelled.identity.product = bridge.product;
    modelled.path = NodePath(index);
    // Quick restarts, as the command line's tests have them.
    modelled.controller.SetRestartMs(50);
    modelled.controller.SetIdleStartMs(300);

    const std::string port = bridge.port.empty() ? "1-" + std::to_string(index + 1) : bridge.port;
    // A USB device names its bus and its path of ports, as the kernel's do.
    const std::string bus = port.substr(0, port.find('-'));
    const std::string ports = port.substr(port.find('-') + 1);
    const std::string serial = Utf8(bridge.serialNumber);
    const std::string product = Utf8(bridge.product);
    const std::string usb = Take(umockdev_testbed_add_device(
        testbed_, "usb", port.c_str(), nullptr,
        // attributes
        "idVendor", "ffff", "idProduct", "2015", "bcdDevice", "0100", "manufacturer",
        Utf8(modelled.identity.manufacturer).c_str(), "product", product.c_str(), "serial",
        serial.c_str(), "busnum", bus.c_str(), "devpath", ports.c_str(), nullptr,
        // properties
        "DEVTYPE", "usb_device", nullptr));
    const std::string interface = Take(umockdev_testbed_add_device(
        testbed_, "usb", (port + ":1.0").c_str(), usb.c_str(), "bInterfaceNumber", "00", nullptr,
        "DEVTYPE", "usb_interface", nullptr));
    char hidName[32];
    std::snprintf(hidName, sizeof hidName, "0003:FFFF:2015.%04X", index + 1);
    const std::string hid = Take(umockdev_testbed_add_device(
        testbed_, "hid", hidName, interface.c_str(), nullptr,
        // properties: what hidapi reads from the HID device's uevent
        "HID_ID", "0003:0000FFFF:00002015", "HID_NAME", ("QOR " + product).c_str(), "HID_UNIQ",
        serial.c_str(), nullptr));
    auto node = std::make_unique<Node>();
    node->owner = this;
    node->index = index;
    node->descriptor = ReportDescriptor(bridge.twoCollections);
    umockdev_testbed_set_attribute_binary(testbed_, hid.c_str(), "report_descriptor",
                                          node->descriptor.data(),
                                          static_cast<gint>(node->descriptor.size()));
    const std::string devNumber = std::to_string(kHidrawMajor) + ":" + std::to_string(index);
    // libudev finds the node's device by its number, and checks it against
    // the uevent's MAJOR and MINOR, as the kernel writes them.
    const std::string minor = std::to_string(index);
    const std::string raw = Take(umockdev_testbed_add_device(
        testbed_, "hidraw", ("hidraw" + minor).c_str(), hid.c_str(), "dev", devNumber.c_str(),
        nullptr, "MAJOR", std::to_string(kHidrawMajor).c_str(), "MINOR", minor.c_str(), "DEVNAME",
        NodePath(index).c_str(), nullptr));
    // hidapi reads the HID device's uevent and report descriptor through it.
    umockdev_testbed_set_attribute_link(testbed_, raw.c_str(), "device", "..");
    // The node itself, an empty file as umockdev makes one for a recorded
    // device; open to every user, as the udev rule makes it for the user at
    // the seat.
    std::ofstream(root_ + NodePath(index)).close();
    SetNodeMode(index, 0666);

    node->handler = umockdev_ioctl_base_new();
    g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(HandleIoctl), node.get());
    g_signal_connect(node->handler, "client-vanished", G_CALLBACK(ForgetClient), node.get());
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, NodePath(index).c_str(), node->handler, &error)) {
        std::fprintf(stderr, "attaching the ioctls of %s: %s\n", NodePath(index).c_str(),
                     error != nullptr ? error->message : "?");
        g_clear_error(&error);
    }
    nodes_.push_back(std::move(node));
}

int FakeBridges::HandleIoctl(void* handler, void* clientPointer, Node* node) {
    static_cast<void>(handler);
    auto* client = static_cast<UMockdevIoctlClient*>(clientPointer);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    const std::size_t size = _IOC_SIZE(request);
    if (_IOC_TYPE(request) != 'H') {
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    g_autoptr(UMockdevIoctlData) buffer = umockdev_ioctl_data_resolve(arg, 0, size, &error);
    if (buffer == nullptr) {
        g_clear_error(&error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }
    uint8_t* data = buffer->data;
    long result = 0;
    int failure = 0;
    std::lock_guard<std::mutex> lock(node->owner->mutex_);
    sim::Model& model = node->owner->model_;
    switch (_IOC_NR(request)) {
        case _IOC_NR(HIDIOCGRDESCSIZE): {
            const int descriptorSize = static_cast<int>(node->descriptor.size());
            std::memcpy(data, &descriptorSize, sizeof descriptorSize);
            break;
        }
        case _IOC_NR(HIDIOCGRDESC): {
            hidraw_report_descriptor descriptor{};
            std::memcpy(&descriptor, data, sizeof descriptor.size);
            descriptor.size = std::min<uint32_t>(descriptor.size, node->descriptor.size());
            std::memcpy(descriptor.value, node->descriptor.data(), descriptor.size);
            std::memcpy(data, &descriptor, std::min(size, sizeof descriptor));
            break;
        }
        case _IOC_NR(HIDIOCGRAWINFO): {
            const hidraw_devinfo info{3, static_cast<__s16>(0xFFFF), 0x2015};
            std::memcpy(data, &info, sizeof info);
            break;
        }
        case _IOC_NR(HIDIOCSFEATURE(0)):
        case _IOC_NR(HIDIOCGFEATURE(0)): {
            ++node->exchanges;
            hid_device*& handle = node->handles[clientPointer];
            if (handle == nullptr) {
                handle = model.OpenPath(NodePath(node->index).c_str());
            }
            result = _IOC_NR(request) == _IOC_NR(HIDIOCSFEATURE(0))
                         ? model.SendFeature(handle, data, size)
                         : model.GetFeature(handle, data, size);
            failure = result < 0 ? EPIPE : 0;
            break;
        }
        default:
            result = -1;
            failure = EINVAL;
            break;
    }
    umockdev_ioctl_client_complete(client, result, failure);
    return TRUE;
}

void FakeBridges::ForgetClient(void* handler, void* client, Node* node) {
    static_cast<void>(handler);
    std::lock_guard<std::mutex> lock(node->owner->mutex_);
    const auto found = node->handles.find(client);
    // A client that never sent or read a feature report has no entry, so there is nothing to
    // close.
    if (found != node->handles.end()) {
        node->owner->model_.Close(found->second);
        node->handles.erase(found);
    }
}

std::vector<std::string> FakeBridges::Environment() const {
    // The dynamic linker searches preloaded libraries in order, so the project's own fakes come
    // before umockdev's. UMOCKDEV_DIR tells the latter which tree stands in for /dev and /sys.
    return {"LD_PRELOAD=" TOUCHFLASH_KERNEL_FAKES ":libumockdev-preload.so.0",
            "UMOCKDEV_DIR=" + root_, "TOUCHFLASH_REAL_LOADED_NOTE=" + note_};
}

// Works on the file below the testbed's root, never on the machine's own /dev.
void FakeBridges::SetNodeMode(int index, mode_t mode) {
    ::chmod((root_ + NodePath(index)).c_str(), mode);
}

// Only the node file goes; the sysfs entries and the modelled bridge stay, so the device can still
// be listed but its path no longer exists.
void FakeBridges::RemoveNode(int index) {
    ::unlink((root_ + NodePath(index)).c_str());
}

int FakeBridges::Exchanges(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_.at(static_cast<std::size_t>(index))->exchanges;
}

// Gives one entry per line of the note file, and an empty list when the file was never written.
std::vector<std::string> FakeBridges::LoadedHidLibraries() const {
    std::vector<std::string> lines;
    std::ifstream note(note_);
    std::string line;
    while (std::getline(note, line)) {
        lines.push_back(line);
    }
    return lines;
}
