// Which bridge was opened: plain data, for the update's record.
#pragma once

#include <string>
#include <utility>

// The bridge last opened: its path and USB serial number; where it is
// known, the USB port it is plugged into (link/bridges/bridge_port.h).
struct BridgeIdentity {
    BridgeIdentity() = default;
    // Most places know no port: it is read where the bridge is listed or opened.
    BridgeIdentity(std::string pathOf, std::string serialNumberOf, std::string portOf = {})
        : path(std::move(pathOf)),
          serialNumber(std::move(serialNumberOf)),
          port(std::move(portOf)) {}

    std::string path;
    std::string serialNumber;
    std::string port;
};
