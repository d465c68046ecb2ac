// The bridge: opening and closing it. What needs hidapi's own types (the
// search, the open handle) is in link/hid_device.h, for the link alone.
#pragma once

#include <cstdint>
#include <string>

#include "link/bridge_identity.h"
#include "link/result.h"

inline constexpr uint16_t kBridgeVendorId = 0xFFFF;
inline constexpr uint16_t kBridgeProductId = 0x2015;
inline constexpr const char* kBridgeManufacturer = "QOR";
inline constexpr const char* kBridgeProduct = "I2C-VOSKET";

// Binds the library and finds the bridge unless it is open already; kOk when
// it is open afterwards, else the reason. The open bridge's device node stays
// locked until CloseBridge().
[[nodiscard]] LinkResult OpenBridge();
// Closes the bridge if open and releases its lock; the next exchange
// searches for it again.
void CloseBridge();
// The bridge opened last (it may be closed by now); empty before the first.
const BridgeIdentity& LastOpenedBridge();
// hidapi's own text of the last failure on the open bridge, as UTF-8; empty
// when the library gives none.
std::string HidErrorText();
