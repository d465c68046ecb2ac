// The HID library (hidapi), bound at run time by its soname through the
// loader's normal search, so that LD_LIBRARY_PATH can put another library
// with the same soname in its place. Never unloaded once bound.
#pragma once

#include <string>

#include "link/link_state.h"
#include "link/result.h"

// Binds the library once per name; a missing entry point is not remembered,
// so the next call tries again. kOk, kNoLibrary or kNoFunction.
[[nodiscard]] LinkResult BindHidLibrary();
// The entry points; valid after BindHidLibrary() returned kOk.
const HidApi& BoundHid();
// The file name of the HID library, as texts show it.
const char* HidLibraryName();

// What the program's About box says of the HID library: whether it could be
// bound, the file the loader found and its version ("0.13.1"; empty when the
// library does not say). Binds it if needed.
struct HidLibraryFacts {
    bool found = false;
    std::string file;
    std::string version;
};
HidLibraryFacts DescribeHidLibrary();

// Tests: bind the library `nameOrPath` from now on (nullptr: the program's
// own). Forgets the binding; nothing is unloaded.
void SetHidLibraryName(const char* nameOrPath);
