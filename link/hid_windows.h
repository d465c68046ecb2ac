// The HID library on Windows: the system's HID.DLL and SetupAPI's
// device-interface enumeration, bound at run time by name through the
// loader's normal search (the program's folder first), behind the same table
// of hidapi-shaped entry points (HidApi) that the link binds on Linux.
#pragma once

#include <string>

#include "link/link_state.h"
#include "link/result.h"

// Binds HID.DLL and SETUPAPI.DLL once and fills `table` with the entry points
// over them; `file` gets the HID library's full path. kOk, kNoLibrary, or
// kNoFunction when either library lacks one of the functions used.
[[nodiscard]] LinkResult BindWindowsHid(const std::string& libraryName, HidApi& table,
                                        std::string& file);
