#include "link/bridge.h"

#include <array>
#include <utility>

#include "link/bridge_choice.h"
#include "link/hid_binding.h"

namespace {

// hidapi's strings are wide; 256 units as the program has always used.
constexpr std::size_t kHidStringUnits = 256;

// True when the narrowed text in `narrowed` equals `expected` byte for byte.
bool SameNarrowText(const wchar_t* narrowed, const char* expected) {
    std::size_t i = 0;
    for (;; ++i) {
        const uint32_t unit = static_cast<uint32_t>(narrowed[i]);
        const uint32_t byte = static_cast<unsigned char>(expected[i]);
        if (unit != byte) {
            return false;
        }
        if (unit == 0) {
            return true;
        }
    }
}

enum class StringCheck { kMatches, kDiffers, kUnreadable };

// Reads one of the device's strings with `query` and compares it with `expected`.
StringCheck CheckHidString(int (*query)(hid_device*, wchar_t*, size_t), hid_device* handle,
                           const char* expected) {
    std::array<wchar_t, kHidStringUnits> text{};
    if (query(handle, text.data(), text.size()) != 0) {
        return StringCheck::kUnreadable;
    }
    NarrowHidString(text);
    return SameNarrowText(text.data(), expected) ? StringCheck::kMatches : StringCheck::kDiffers;
}

}  // namespace

void NarrowHidString(std::span<wchar_t> text) {
    if (text.empty()) {
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0) {
            return;
        }
        // One byte per unit: Latin-1 units kept, anything else stands as '?'.
        if (static_cast<uint32_t>(text[i]) >= 256) {
            text[i] = L'?';
        }
    }
    // No terminating zero within the buffer: end the text in its last unit.
    text.back() = 0;
}

LinkResult FindHidDevice(uint16_t vendorId, const char* manufacturer, uint16_t productId,
                         const char* product, hid_device** handle, BridgeLock* lock,
                         BridgeIdentity* identity) {
    const HidApi& hid = BoundHid();
    *handle = nullptr;
    LinkResult result = LinkResult::kDisconnected;
    bool unopenedMatch = false;
    bool heldElsewhere = false;
    hid_device* found = nullptr;
    BridgeLock candidateLock;

    // Only devices with the sought IDs are listed: the same results as
    // walking every HID interface, without opening all of them.
    hid_device_info* list = hid.enumerate(vendorId, productId);
    for (hid_device_info* entry = list; entry != nullptr && found == nullptr; entry = entry->next) {
        if (entry->path == nullptr || !IsChosenBridge(*entry)) {
            continue;
        }
        // Locked before it is opened: a bridge another program holds is not
        // touched at all.
        if (lock != nullptr && candidateLock.Acquire(entry->path) == BridgeLockResult::kInUse) {
            heldElsewhere = true;
            continue;
        }
        hid_device* candidate = hid.openPath(entry->path);
        if (candidate == nullptr) {
            // Commonly a missing permission on Linux; remembered so that the
            // user learns why a present bridge is not used.
            if (entry->vendor_id == vendorId && entry->product_id == productId) {
                unopenedMatch = true;
            }
            continue;
        }
        // The opened device's own IDs where the library can tell them (the
        // list may be out of date by now), else the list's.
        const hid_device_info* info =
            hid.getDeviceInfo != nullptr ? hid.getDeviceInfo(candidate) : entry;
        if (info == nullptr || info->vendor_id != vendorId || info->product_id != productId) {
            hid.close(candidate);
            continue;
        }
        result = LinkResult::kDisconnected;
        if (identity != nullptr) {
            *identity = {entry->path, WideToUtf8(entry->serial_number)};
        }
        if (manufacturer == nullptr || product == nullptr) {
            found = candidate;
            break;
        }
        StringCheck check = CheckHidString(hid.getManufacturerString, candidate, manufacturer);
        if (check == StringCheck::kMatches) {
            check = CheckHidString(hid.getProductString, candidate, product);
        }
        if (check == StringCheck::kMatches) {
            found = candidate;
            break;
        }
        if (check == StringCheck::kUnreadable) {
            result = LinkResult::kCommError;
        }
        hid.close(candidate);
    }
    if (list != nullptr) {
        hid.freeEnumeration(list);
    }

    if (found != nullptr) {
        *handle = found;
        if (lock != nullptr) {
            *lock = std::move(candidateLock);
        }
        return LinkResult::kOk;
    }
    candidateLock.Release();
    if (heldElsewhere) {
        return LinkResult::kBridgeInUse;
    }
    if (result == LinkResult::kDisconnected && unopenedMatch) {
        return LinkResult::kAccessDenied;
    }
    return result;
}

LinkResult OpenBridge() {
    LinkState& link = LinkRunState();
    if (link.handle != nullptr) {
        return LinkResult::kOk;
    }
    const LinkResult bound = BindHidLibrary();
    if (bound != LinkResult::kOk) {
        return bound;
    }
    hid_device* handle = nullptr;
    BridgeIdentity identity;
    const LinkResult found = FindHidDevice(kBridgeVendorId, kBridgeManufacturer, kBridgeProductId,
                                           kBridgeProduct, &handle, &link.lock, &identity);
    if (found == LinkResult::kOk) {
        link.handle = handle;
        link.closeHandle = BoundHid().close;
        link.openedBridge = identity;
    }
    return found;
}

void CloseBridge() {
    LinkState& link = LinkRunState();
    if (link.handle != nullptr) {
        link.closeHandle(link.handle);
        link.handle = nullptr;
        link.closeHandle = nullptr;
    }
    link.lock.Release();
}

const BridgeIdentity& LastOpenedBridge() {
    return LinkRunState().openedBridge;
}

hid_device* LinkHandle() {
    return LinkRunState().handle;
}

std::string HidErrorText() {
    const LinkState& link = LinkRunState();
    if (link.handle == nullptr || link.hid.error == nullptr) {
        return {};
    }
    return WideToUtf8(link.hid.error(link.handle));
}
