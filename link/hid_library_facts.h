// What the program can say of the HID library it binds, for the window's
// About box: no hidapi types, so the window may include it.
#pragma once

#include <string>

// What the program's About box says of the HID library: whether it could be
// bound, the file the loader found and its version ("0.13.1"; empty when the
// library does not say). Binds it if needed.
struct HidLibraryFacts {
    bool found = false;
    std::string file;
    std::string version;
};
HidLibraryFacts DescribeHidLibrary();
// The file name of the HID library, as texts show it.
const char* HidLibraryName();
