#include "sim/model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace sim {

namespace {

constexpr char kPathPrefix[] = "sim:";

std::string DefaultBridgePath(int index) {
    return kPathPrefix + std::to_string(index);
}

// A fresh bridge in place of an old one; the handles to the old one die.
void RenewBridge(Bridge& bridge) {
    // The count must outlive the assignment, which resets the whole bridge. If it started again,
    // an old handle could match the new bridge in LiveBridge.
    const unsigned generation = bridge.generation;
    bridge = Bridge{};
    bridge.generation = generation + 1;
}

// Stores the pointers without copying the texts, so the caller must keep the strings alive and
// unmoved as long as info is in use. Unreadable manufacturer and product texts become nullptr.
void FillDeviceInfo(hid_device_info& info, char* path, const BridgeIdentity& identity,
                    wchar_t* serial, wchar_t* manufacturer, wchar_t* product) {
    info = hid_device_info{};
    info.path = path;
    info.vendor_id = identity.vendorId;
    info.product_id = identity.productId;
    info.serial_number = serial;
    info.release_number = 0x0100;
    info.manufacturer_string = identity.manufacturerReadable ? manufacturer : nullptr;
    info.product_string = identity.productReadable ? product : nullptr;
    info.usage_page = 0xFF00;
    info.usage = 1;
    info.interface_number = 0;
    info.next = nullptr;
    info.bus_type = HID_API_BUS_USB;
}

}  // namespace

// One list handed out by hid_enumerate, with the texts its nodes point at.
struct Model::Enumeration {
    // Fixed arrays keep nodes and strings at one address, which the pointers in the nodes need; a
    // growing vector could move them. Each bridge is listed at most once, so the size suffices.
    std::array<hid_device_info, SIM_MAX_BRIDGES> nodes{};
    std::array<std::string, SIM_MAX_BRIDGES> paths;
    std::array<std::wstring, SIM_MAX_BRIDGES> serials;
    std::array<std::wstring, SIM_MAX_BRIDGES> manufacturers;
    std::array<std::wstring, SIM_MAX_BRIDGES> products;
};

Model::Model() : epoch_(Clock::now()) {}

// Defined here because destroying the enumeration list needs the complete Enumeration type, which
// the header only declares.
Model::~Model() = default;

void Model::Reset() {
    for (int i = 0; i < SIM_MAX_BRIDGES; ++i) {
        Bridge& bridge = bridges_[i];
        // Must be read before RenewBridge wipes the plug state, and before bridgeCount_ is set
        // below.
        const bool keepsHandles = i == 0 && i < bridgeCount_ && bridge.Plugged();
        const unsigned generation = bridge.generation;
        RenewBridge(bridge);
        if (keepsHandles) {
            // Takes back the step RenewBridge made, for example from 4 to 3, so handles opened at
            // generation 3 still match.
            bridge.generation = generation;
        }
    }
    bridgeCount_ = 1;
    // Uses the model's clock with its skipped time, so times since reset start at 0 again while
    // the clock itself never steps back.
    epoch_ = Now();
    trace_.Clear();
    lastError_ = L"Success";
}

// Parts of a millisecond are cut off: 1999 microseconds give 1. A time before the last reset would
// wrap to a huge value.
unsigned Model::MsSinceReset(TimePoint at) const {
    return static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at - epoch_).count());
}

unsigned long long Model::UsSinceReset(TimePoint at) const {
    return static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(at - epoch_).count());
}

// The index is not checked here and must lie within the bridge array. A bridge without a path of
// its own is found as "sim:0", "sim:1" and so on.
std::string Model::BridgePath(int index) const {
    const std::string& path = bridges_[static_cast<std::size_t>(index)].path;
    return path.empty() ? DefaultBridgePath(index) : path;
}

// Unplugged bridges are found too, so OpenPath checks for that itself. If two bridges share a
// path, the lower index wins.
int Model::BridgeIndexOfPath(const char* path) const {
    if (path == nullptr) {
        return -1;
    }
    for (int i = 0; i < bridgeCount_; ++i) {
        if (BridgePath(i) == path) {
            return i;
        }
    }
    return -1;
}

// Going from 3 bridges to 1 renews bridges 1 and 2 at once. Their old handles stay dead even if
// the count is raised again later.
void Model::SetBridgeCount(int count) {
    count = std::clamp(count, 0, SIM_MAX_BRIDGES);
    for (int i = count; i < SIM_MAX_BRIDGES; ++i) {
        if (i < bridgeCount_) {
            RenewBridge(bridges_[i]);
        }
    }
    bridgeCount_ = count;
}

// Also turns the -1 of a failed path lookup into nullptr, which OpenPath relies on.
Bridge* Model::FindBridge(int index) {
    if (index < 0 || index >= bridgeCount_) {
        return nullptr;
    }
    return &bridges_[index];
}

void Model::Advance() {
    const TimePoint now = Now();
    for (int i = 0; i < bridgeCount_; ++i) {
        bridges_[i].PlugInWhenDue(now);
        bridges_[i].controller.Advance(now);
    }
}

hid_device_info* Model::Enumerate(unsigned short vendorId, unsigned short productId) {
    auto list = std::make_unique<Enumeration>();
    int count = 0;
    for (int i = 0; i < bridgeCount_; ++i) {
        const Bridge& bridge = bridges_[i];
        const BridgeIdentity& identity = bridge.identity;
        // An ID of 0 matches any device, as in hidapi.
        if (!bridge.Plugged() || (vendorId != 0 && vendorId != identity.vendorId) ||
            (productId != 0 && productId != identity.productId)) {
            continue;
        }
        // The texts must be in place before their addresses go into the node below, since
        // assigning a string can move its buffer. Slots are filled by count rather than by bridge
        // index, so skipped bridges leave no gaps.
        list->paths[count] = BridgePath(i);
        list->serials[count] = identity.serialNumber;
        list->manufacturers[count] = identity.manufacturer;
        list->products[count] = identity.product;
        FillDeviceInfo(list->nodes[count], list->paths[count].data(), identity,
                       list->serials[count].data(), list->manufacturers[count].data(),
                       list->products[count].data());
        if (count > 0) {
            list->nodes[count - 1].next = &list->nodes[count];
        }
        ++count;
    }
    if (count == 0) {
        lastError_ = L"No HID devices with requested VID/PID found in the system.";
        return nullptr;
    }
    lastError_ = L"Success";
    hid_device_info* head = list->nodes.data();
    // Moves only the owning pointer; the list stays where it is on the heap, so head remains
    // valid.
    enumerations_.push_back(std::move(list));
    return head;
}

// A list is recognised by the address of its first node. A null pointer, a later node or a list
// already freed matches nothing and is ignored.
void Model::FreeEnumeration(hid_device_info* list) {
    std::erase_if(enumerations_, [list](const std::unique_ptr<Enumeration>& enumeration) {
        return enumeration->nodes.data() == list;
    });
}

hid_device* Model::OpenPath(const char* path) {
    const int index = BridgeIndexOfPath(path);
    Bridge* bridge = FindBridge(index);
    if (bridge == nullptr || !bridge->Plugged()) {
        lastError_ = L"No such device";
        return nullptr;
    }
    if (!bridge->identity.openable) {
        lastError_ = L"Permission denied";
        return nullptr;
    }
    bridge->openedHere = true;
    auto device = std::make_unique<hid_device>();
    device->bridge = index;
    device->generation = bridge->generation;
    device->path = BridgePath(index);
    device->manufacturer = bridge->identity.manufacturer;
    device->product = bridge->identity.product;
    device->serial = bridge->identity.serialNumber;
    FillDeviceInfo(device->info, device->path.data(), bridge->identity, device->serial.data(),
                   device->manufacturer.data(), device->product.data());
    device->lastError = L"Success";
    lastError_ = L"Success";
    handles_.push_back(std::move(device));
    return handles_.back().get();
}

hid_device* Model::Open(unsigned short vendorId, unsigned short productId, const wchar_t* serial) {
    for (int i = 0; i < bridgeCount_; ++i) {
        const Bridge& bridge = bridges_[i];
        if (bridge.Plugged() && (vendorId == 0 || vendorId == bridge.identity.vendorId) &&
            (productId == 0 || productId == bridge.identity.productId) &&
            (serial == nullptr || serial[0] == L'\0')) {
            // The first match decides: if it cannot be opened, no later bridge is tried, and
            // OpenPath has set the error text.
            return OpenPath(BridgePath(i).c_str());
        }
    }
    lastError_ = L"Device with requested VID/PID/(SerialNumber) not found";
    return nullptr;
}

void Model::Close(hid_device* device) {
    std::erase_if(handles_, [device](const std::unique_ptr<hid_device>& open) {
        return open.get() == device;
    });
}

// Needs only an open handle, not a live bridge, so the info stays readable after an unplug. The
// pointer is valid until Close.
hid_device_info* Model::DeviceInfo(hid_device* device) {
    if (!KnownHandle(device)) {
        return nullptr;
    }
    return &device->info;
}

int Model::ReadString(hid_device* device, BridgeString which, wchar_t* text,
                      std::size_t maxLength) {
    Bridge* bridge = LiveBridge(device);
    if (bridge == nullptr || text == nullptr || maxLength == 0) {
        SetError(device, L"No such device");
        return -1;
    }
    const BridgeIdentity& identity = bridge->identity;
    const std::wstring* source = nullptr;
    switch (which) {
        case BridgeString::Manufacturer:
            source = identity.manufacturerReadable ? &identity.manufacturer : nullptr;
            break;
        case BridgeString::Product:
            source = identity.productReadable ? &identity.product : nullptr;
            break;
        case BridgeString::SerialNumber:
            // Taken from the handle's copy, made when it was opened, while the other two texts
            // come from the bridge as it is now.
            source = &device->serial;
            break;
    }
    if (source == nullptr) {
        SetError(device, L"Failed to read the string");
        return -1;
    }
    std::wcsncpy(text, source->c_str(), maxLength);
    // wcsncpy writes no terminator when the text fills the buffer. With maxLength 4, "ABCDE" ends
    // up as "ABC". The check for 0 above keeps this index in range.
    text[maxLength - 1] = L'\0';
    return 0;
}

int Model::SendFeature(hid_device* device, const unsigned char* data, std::size_t length) {
    // One time serves both the bridge and the trace, so the entry shows the instant the bridge
    // worked with.
    const TimePoint now = Now();
    Bridge* bridge = LiveBridge(device);
    const int result = bridge != nullptr ? bridge->Send(data, length, now) : -1;
    if (result < 0) {
        SetError(device, bridge != nullptr ? L"Broken pipe" : L"No such device");
    }
    // Failed sends are traced as well. An open handle whose bridge is gone still logs its bridge
    // index; only an unknown handle logs -1.
    trace_.Add(UsSinceReset(now), KnownHandle(device) ? device->bridge : -1, SIM_TRACE_SENT, result,
               data, data != nullptr ? length : 0);
    return result;
}

int Model::GetFeature(hid_device* device, unsigned char* data, std::size_t length) {
    const TimePoint now = Now();
    Bridge* bridge = LiveBridge(device);
    PollOutcome outcome{-1, false};
    if (bridge != nullptr) {
        outcome = bridge->Poll(data, length, now);
    }
    // Polls that find no answer yet are only counted, so a host polling in a tight loop does not
    // flood the trace. They leave the error text alone.
    if (outcome.empty) {
        trace_.CountEmptyPoll();
        return outcome.result;
    }
    if (outcome.result < 0) {
        SetError(device, bridge != nullptr ? L"Broken pipe" : L"No such device");
    }
    // A positive result is the length of the answer, and only then does the buffer hold bytes
    // worth recording.
    trace_.Add(UsSinceReset(now), KnownHandle(device) ? device->bridge : -1, SIM_TRACE_ANSWERED,
               outcome.result, outcome.result > 0 ? data : nullptr,
               outcome.result > 0 ? static_cast<std::size_t>(outcome.result) : 0);
    return outcome.result;
}

int Model::Unsupported(hid_device* device) {
    SetError(device, L"Not supported by the virtual controller");
    return -1;
}

const wchar_t* Model::Error(hid_device* device) {
    // A closed handle is never dereferenced; it gets the model-wide text, as nullptr does.
    if (device != nullptr && KnownHandle(device)) {
        return device->lastError.c_str();
    }
    return lastError_.c_str();
}

bool Model::TakeChanged() {
    bool changed = false;
    for (Bridge& bridge : bridges_) {
        // The call stands left of the || so that it runs for every bridge. The other way round,
        // the first change would stop the later marks from being cleared, and they would be
        // reported again next time.
        changed = bridge.controller.TakeChanged() || changed;
    }
    return changed;
}

Bridge* Model::LiveBridge(hid_device* device) {
    // Must come first, as the lines below read from the handle.
    if (!KnownHandle(device)) {
        return nullptr;
    }
    Bridge* bridge = FindBridge(device->bridge);
    // The generation differs when the bridge was renewed after the handle was opened, even though
    // index and plug state look right.
    if (bridge == nullptr || !bridge->Plugged() || bridge->generation != device->generation) {
        return nullptr;
    }
    return bridge;
}

// Compares addresses without reading through the pointer, so it can be asked about a handle that
// is already closed.
bool Model::KnownHandle(hid_device* device) const {
    return device != nullptr && std::any_of(handles_.begin(), handles_.end(),
                                            [device](const std::unique_ptr<hid_device>& open) {
                                                return open.get() == device;
                                            });
}

void Model::SetError(hid_device* device, const wchar_t* text) {
    // The model-wide text is set in every case, so the error can be read even when the handle is
    // unknown.
    lastError_ = text;
    if (KnownHandle(device)) {
        device->lastError = text;
    }
}

}  // namespace sim
