// The HID library (hidapi), bound at run time by its soname through the
// loader's normal search, so that LD_LIBRARY_PATH can put another library
// with the same soname in its place. Never unloaded once bound.
#pragma once

#include <string>

#include "link/hid_library_facts.h"
#include "link/link_state.h"
#include "link/result.h"

// Binds the library once per name; a missing entry point is not remembered,
// so the next call tries again. kOk, kNoLibrary or kNoFunction.
[[nodiscard]] LinkResult BindHidLibrary();
// The entry points; valid after BindHidLibrary() returned kOk.
const HidApi& BoundHid();

// Tests: bind the library `nameOrPath` from now on (nullptr: the program's
// own). Forgets the binding; nothing is unloaded.
void SetHidLibraryName(const char* nameOrPath);
