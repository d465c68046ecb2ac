// The bridges plugged in now, for a front end that offers a choice among
// them: what the HID library lists, and, asked for apart, whether another
// program holds each one; and the move to the preferred bridge once it is
// listed. Nothing is opened and nothing is sent.
#pragma once

#include <string>
#include <vector>

enum class BridgeUse {
    kFree,       // nobody holds it, or it was not probed
    kOpenHere,   // this program has it open
    kElsewhere,  // another program holds its lock
};

struct PluggedBridge {
    std::string path;
    std::string serialNumber;
    BridgeUse use = BridgeUse::kFree;
    // The bridge the link prefers (link/bridges/preferred_bridge.h).
    bool preferred = false;
};

// Every listed device with the bridge's IDs, one entry per device node, in
// the library's order. Only enumerates: cheap enough for every poll, and
// nothing another program holds is touched. Empty when the HID library
// cannot be bound. The bridge this program has open is marked kOpenHere.
std::vector<PluggedBridge> ListPluggedBridges();
// Marks kElsewhere each of `bridges` (but the one open here) whose device
// node another program has locked; the lock taken to find out is let go at
// once.
void ProbeBridgesInUse(std::vector<PluggedBridge>& bridges);
// Between exchanges: when a bridge other than the preferred one is open and
// the preferred one is listed, closes the open one, so that the next exchange
// takes the preferred one; true when it closed it. Only enumerates (opens and
// locks nothing), and lists nothing unless a preference is set and another
// bridge is open.
bool ReleaseUnpreferredBridge();
