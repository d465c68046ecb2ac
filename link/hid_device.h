// The HID devices in hidapi's own types, for the link's files alone: the
// search for the bridge among them, the open handle, their strings.
#pragma once

#include <cstdint>
#include <span>

#include "link/bridge_lock.h"
#include "link/link_state.h"
#include "link/result.h"

// Opens the first listed device with the IDs whose strings match (any
// strings when either is nullptr). kOk found (handle open); kDisconnected
// nothing matches; kCommError a string of the last ID match could not be
// read; kBridgeInfoFailed the opened device's USB information could not be
// read; kAccessDenied, kBridgeInUse or kDisconnected a device with the IDs
// is listed but cannot be opened (see OpenHidPath); kBridgeInUse (with
// `lock`) also when every match is held by another program.
// With `lock`, a device whose node another program has locked is left
// alone, and the found one's lock is handed over in `lock`. `identity`, when
// given, gets the found device's path and serial number.
// While a preferred bridge (link/bridges/preferred_bridge.h) is listed, no
// other is looked at.
[[nodiscard]] LinkResult FindHidDevice(uint16_t vendorId, const char* manufacturer,
                                       uint16_t productId, const char* product, hid_device** handle,
                                       BridgeLock* lock = nullptr,
                                       BridgeIdentity* identity = nullptr);
// The open bridge, or nullptr.
hid_device* LinkHandle();
// Opens the device at `path`. When it cannot, `why` says why, from the
// system's error (or, where errno was lost, the one the HID library's own
// text ends with): kDisconnected when the node is gone, kBridgeInUse when it
// is busy, else kAccessDenied.
hid_device* OpenHidPath(const HidApi& hid, const char* path, LinkResult& why);
// False when an earlier entry of `list` has the path of `entry`: the HID
// library lists a device once per top-level collection of its report
// descriptor.
bool FirstEntryOfPath(const hid_device_info* list, const hid_device_info& entry);

// Narrows the wide text in `text` (terminated or not) in place to 8-bit
// text: units below 256 kept, others become '?'. The result is always
// terminated within the buffer.
void NarrowHidString(std::span<wchar_t> text);
