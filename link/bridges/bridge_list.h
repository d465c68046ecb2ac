// Every present device with the bridge's IDs, as a front end lists them.
#pragma once

#include <string>
#include <vector>

#include "link/bridge_identity.h"
#include "link/result.h"

struct BridgeListing {
    std::string path;
    std::string serialNumber;
    std::string manufacturer;
    std::string product;
    // The manufacturer and product strings are the bridge's own.
    bool isBridge = false;
    // kOk when it can be opened, else why not (kAccessDenied,
    // kBridgeInUse, kDisconnected: gone since it was listed). Always kOk
    // when the listing did not try (BridgeProbe::kNone).
    LinkResult access = LinkResult::kOk;
    // Its USB port (link/bridges/bridge_port.h), or its path where it has none.
    std::string port;
};

// Whether the listing opens each device to learn whether it can be.
enum class BridgeProbe {
    kOpenEach,  // a moment each, under the device's lock
    kNone,      // the HID library's list alone: nothing opened, nothing locked
};

// Fills `bridges` in enumeration order and returns 0, or 1 or 2 when the HID
// library cannot be bound. Sends nothing.
LinkResult ListBridges(std::vector<BridgeListing>& bridges,
                       BridgeProbe probe = BridgeProbe::kOpenEach);

// The bridges present (their manufacturer and product strings the bridge's
// own) in enumeration order, from the HID library's list alone: nothing is
// opened or locked, so a bridge another program works on is left alone.
// kOk, or why the library cannot be bound.
LinkResult FindPresentBridges(std::vector<BridgeIdentity>& bridges);
