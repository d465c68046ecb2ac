// Result codes of every link and device operation, and their texts.
#pragma once

#include <cstdint>
#include <string>

using LinkResult = int32_t;

inline constexpr LinkResult kLinkOk = 0;
inline constexpr LinkResult kLinkNoLibrary = 1;         // the HID library cannot be loaded
inline constexpr LinkResult kLinkNoFunction = 2;        // an entry point is missing from it
inline constexpr LinkResult kLinkCommError = 3;         // send, poll or answer failed
inline constexpr LinkResult kLinkDisconnected = 4;      // no bridge found
inline constexpr LinkResult kLinkTimeout = 5;           // no answer within 1000 ms
inline constexpr LinkResult kLinkAccessDenied = 6;      // bridge listed but cannot be opened
inline constexpr LinkResult kLinkNotStarted = 7;        // the new firmware not seen running
inline constexpr LinkResult kLinkBridgeInUse = 8;       // another program holds the bridge
inline constexpr LinkResult kLinkStopped = 9;           // firmware write held back on request
inline constexpr LinkResult kLinkBadParameters = -254;  // status 0xFE, or a write too long
inline constexpr LinkResult kLinkFailedResult = -253;   // status 0xFD

// The text of `code` in the current language, made anew at each call.
std::string LinkResultText(LinkResult code);
