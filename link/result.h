// Result codes of every link and device operation, and their texts.
#pragma once

#include <cstdint>
#include <string>

enum class LinkResult : int32_t {
    kOk = 0,
    kNoLibrary = 1,          // the HID library cannot be loaded
    kNoFunction = 2,         // an entry point is missing from it
    kCommError = 3,          // send, poll or answer failed
    kDisconnected = 4,       // no bridge found
    kTimeout = 5,            // no answer within 1000 ms
    kAccessDenied = 6,       // bridge listed but cannot be opened
    kNotStarted = 7,         // the new firmware not seen running
    kBridgeInUse = 8,        // another program holds the bridge
    kStopped = 9,            // firmware write held back on request
    kBridgeInfoFailed = 10,  // the opened bridge's USB information cannot be read
    kBadParameters = -254,   // status 0xFE, or a write too long
    kFailedResult = -253,    // status 0xFD
};

// The text of `code` in the current language, made anew at each call.
std::string LinkResultText(LinkResult code);
// The same in the language `language` (kLanguageRussian, kLanguageEnglish).
std::string LinkResultTextFor(LinkResult code, int32_t language);
