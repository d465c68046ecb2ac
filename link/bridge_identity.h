// Which bridge was opened: plain data, for the update's record.
#pragma once

#include <string>

// The bridge last opened: its path and USB serial number.
struct BridgeIdentity {
    std::string path;
    std::string serialNumber;
};
