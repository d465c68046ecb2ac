// Finding the bridge among the present HID devices, and the one open handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge_lock.h"
#include "result.h"

struct hid_device_;
typedef struct hid_device_ hid_device;

inline constexpr uint16_t kBridgeVendorId = 0xFFFF;
inline constexpr uint16_t kBridgeProductId = 0x2015;
inline constexpr const char* kBridgeManufacturer = "QOR";
inline constexpr const char* kBridgeProduct = "I2C-VOSKET";

// 0 found (handle open); 4 nothing matches; 3 a string of the last ID match
// could not be read; 6 a device with the IDs is listed but cannot be opened;
// 8 (only with `lock`) every match is held by another program. With `lock`,
// a device whose node another program has locked is left alone, and the
// found one's lock is handed over in `lock`.
LinkResult FindHidDevice(uint16_t vendorId, const char* manufacturer, uint16_t productId,
                         const char* product, hid_device** handle, BridgeLock* lock = nullptr);
// 0 when the bridge is open afterwards, else the reason (1, 2, 3, 4, 6, 8).
// The open bridge's device node stays locked until CloseBridge().
LinkResult OpenBridge();
void CloseBridge();
// The open bridge, or nullptr.
hid_device* LinkHandle();

// Narrows the wide text in `text` (at most `capacity` units, terminated or
// not) in place to 8-bit text: units below 256 kept, others become '?'.
// The result is always terminated within the buffer.
void NarrowHidString(wchar_t* text, std::size_t capacity);
