// A controller's or a firmware file's version as the program writes it in
// its lines and JSON objects: "1.24".
#pragma once

#include <cstdint>
#include <string>

// "1.24"; the application's version 0 is no application and stands as null.
std::string VersionText(uint16_t version);
// The same, or "-" for version 0 (no application).
std::string VersionOrDash(uint16_t version);
