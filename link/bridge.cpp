#include "link/bridge.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "link/bridges/bridge_choice.h"
#include "link/bridges/bridge_port.h"
#include "link/bridges/preferred_bridge.h"
#include "link/hid_binding.h"
#include "link/hid_device.h"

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

// The system's error of a failed open: errno, or else the one the HID
// library's text of its last failure ends with (hidapi 0.13 and later).
int OpenError(const HidApi& hid, int savedErrno) {
    if (savedErrno != 0 || hid.error == nullptr) {
        return savedErrno;
    }
    const std::string text = WideToUtf8(hid.error(nullptr));
    for (const int candidate : {EACCES, EPERM, ENOENT, ENODEV, ENXIO, EBUSY}) {
        const std::string reason = std::strerror(candidate);
        if (text.size() >= reason.size() &&
            text.compare(text.size() - reason.size(), reason.size(), reason) == 0) {
            return candidate;
        }
    }
    return 0;
}

}  // namespace

hid_device* OpenHidPath(const HidApi& hid, const char* path, LinkResult& why) {
    errno = 0;
    hid_device* device = hid.openPath(path);
    if (device != nullptr) {
        why = LinkResult::kOk;
        return device;
    }
    switch (OpenError(hid, errno)) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            why = LinkResult::kDisconnected;  // gone since it was listed
            break;
        case EBUSY:
            why = LinkResult::kBridgeInUse;
            break;
        default:
            // No access, or a library that keeps no reason: commonly a
            // missing permission on Linux.
            why = LinkResult::kAccessDenied;
            break;
    }
    return nullptr;
}

bool FirstEntryOfPath(const hid_device_info* list, const hid_device_info& entry) {
    for (const hid_device_info* earlier = list; earlier != &entry && earlier != nullptr;
         earlier = earlier->next) {
        if (earlier->path != nullptr && entry.path != nullptr &&
            std::strcmp(earlier->path, entry.path) == 0) {
            return false;
        }
    }
    return true;
}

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
    // Why a device with the IDs could not be opened: the first reason other
    // than its being gone.
    LinkResult openFailure = LinkResult::kDisconnected;
    bool heldElsewhere = false;
    hid_device* found = nullptr;
    BridgeLock candidateLock;

    // Only devices with the sought IDs are listed: the same results as
    // walking every HID interface, without opening all of them.
    hid_device_info* list = hid.enumerate(vendorId, productId);
    // A chosen bridge is the one bridge that may be opened: the preference
    // has no say then (an update pinned to its bridge goes on there even
    // when the preferred bridge is plugged in meanwhile).
    const bool preferredListed = ChosenBridge().empty() && ListHoldsPreferredBridge(list);
    for (hid_device_info* entry = list; entry != nullptr && found == nullptr; entry = entry->next) {
        if (entry->path == nullptr || !FirstEntryOfPath(list, *entry) || !IsChosenBridge(*entry) ||
            !IsPreferredBridge(*entry, preferredListed)) {
            continue;
        }
        // Locked before it is opened: a bridge another program holds is not
        // touched at all.
        if (lock != nullptr && candidateLock.Acquire(entry->path) == BridgeLockResult::kInUse) {
            heldElsewhere = true;
            continue;
        }
        LinkResult why = LinkResult::kOk;
        hid_device* candidate = OpenHidPath(hid, entry->path, why);
        if (candidate == nullptr) {
            // Remembered so that the user learns why a present bridge is not used.
            if (entry->vendor_id == vendorId && entry->product_id == productId &&
                openFailure == LinkResult::kDisconnected) {
                openFailure = why;
            }
            continue;
        }
        // The opened device's own IDs where the library can tell them (the
        // list may be out of date by now), else the list's.
        const hid_device_info* info =
            hid.getDeviceInfo != nullptr ? hid.getDeviceInfo(candidate) : entry;
        if (info == nullptr) {
            // Opened, yet the library cannot say what it is: say so, with its reason.
            LinkRunState().bridgeInfoError =
                hid.error != nullptr ? WideToUtf8(hid.error(candidate)) : std::string();
            result = LinkResult::kBridgeInfoFailed;
            hid.close(candidate);
            continue;
        }
        if (info->vendor_id != vendorId || info->product_id != productId) {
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
    if (result == LinkResult::kDisconnected) {
        return openFailure;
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
        identity.port = BridgePortOf(identity.path);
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
