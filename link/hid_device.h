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
// read; kAccessDenied a device with the IDs is listed but cannot be opened;
// kBridgeInUse (only with `lock`) every match is held by another program.
// With `lock`, a device whose node another program has locked is left
// alone, and the found one's lock is handed over in `lock`.
[[nodiscard]] LinkResult FindHidDevice(uint16_t vendorId, const char* manufacturer,
                                       uint16_t productId, const char* product, hid_device** handle,
                                       BridgeLock* lock = nullptr);
// The open bridge, or nullptr.
hid_device* LinkHandle();
// Narrows the wide text in `text` (terminated or not) in place to 8-bit
// text: units below 256 kept, others become '?'. The result is always
// terminated within the buffer.
void NarrowHidString(std::span<wchar_t> text);
