// Everything the link keeps for the whole run, in one place, and its one
// reset. Only the link's own files reach into LinkState; the rest of the
// program uses the functions named for what they do (LinkBusy, LinkHandle,
// TickCount, ...). The bottom of the link: of the link's files it includes
// only the bridge lock, the result codes and two headers of plain data
// (bridge_identity.h, write_tally.h), which include no other link file
// but the result codes.
#pragma once

#include <hidapi/hidapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/bridge_identity.h"
#include "link/bridge_lock.h"
#include "link/result.h"
#include "link/write_tally.h"

// The library the program binds unless a test names another: hidapi's
// soname, or HID.DLL on Windows (set by link/CMakeLists.txt).
inline constexpr const char* kHidLibrarySoname = TOUCHFLASH_HID_LIBRARY;

// The bound entry points of the HID library.
struct HidApi {
    decltype(&hid_init) init = nullptr;
    decltype(&hid_enumerate) enumerate = nullptr;
    decltype(&hid_free_enumeration) freeEnumeration = nullptr;
    decltype(&hid_open_path) openPath = nullptr;
    // Optional (hidapi 0.13 and later): nullptr when the library lacks it.
    decltype(&hid_get_device_info) getDeviceInfo = nullptr;
    decltype(&hid_get_manufacturer_string) getManufacturerString = nullptr;
    decltype(&hid_get_product_string) getProductString = nullptr;
    decltype(&hid_send_feature_report) sendFeatureReport = nullptr;
    decltype(&hid_get_feature_report) getFeatureReport = nullptr;
    decltype(&hid_close) close = nullptr;
    // Optional: nullptr when the library lacks it.
    decltype(&hid_error) error = nullptr;
};

struct LinkState {
    // The HID library: the name it is bound by and, once bound, its entry points.
    std::string libraryName = kHidLibrarySoname;
    bool bound = false;
    HidApi hid;
    // The open bridge, and the close routine of the library that opened it,
    // so that it is closed by its own library whatever is bound later.
    hid_device* handle = nullptr;
    decltype(&hid_close) closeHandle = nullptr;
    // Held with the handle: other programs of ours leave this bridge alone.
    BridgeLock lock;
    // True while an exchange runs.
    bool busy = false;
    // When the last exchange of any command ended, in microseconds: a
    // firmware write waits for its pause after that.
    bool exchangeEnded = false;
    uint64_t exchangeEndUs = 0;
    // Time of the exchange log's first line; the flag lets a first line at
    // tick 0 count from 0.
    bool logEpochSet = false;
    uint32_t logEpoch = 0;
    // The clock a test installed (SetTickSource in link/clock.h); nullptr: the
    // steady one.
    uint32_t (*tickSource)() = nullptr;
    // Tests in virtual time: how far the clock has been moved ahead of the
    // steady one, in microseconds.
    uint64_t clockAheadUs = 0;
    // The path of the bridge a front end named; empty: the first one found.
    std::string chosenBridge;
    // The HID library's text of the last failed query of a bridge's USB
    // information (kBridgeInfoFailed).
    std::string bridgeInfoError;
    // Kept after the bridge is closed: an update's record names it.
    BridgeIdentity openedBridge;
    WriteTally writeTally;
    // The bridge the window prefers (link/bridges/preferred_bridge.h); empty: none.
    BridgeIdentity preferredBridge;
};

// The run's one LinkState, made at the first call.
LinkState& LinkRunState();

// Closes the bridge and puts every value back to its start state (tests),
// the stop request included. A bound library stays bound unless a test had
// named another one.
void ResetLinkState();
