// The program's guidance for a user whom the link cannot help: where the udev
// rule that gives access to the controller is, and what to do. The window
// logs it, the command line adds it to its result.
#pragma once

#include <string>

// Where the package installs the rule that gives the user at the seat access.
inline constexpr const char* kUdevRulePath = "/usr/lib/udev/rules.d/70-touchflash.rules";

// With access to the bridge denied, in the current language.
std::string AccessDeniedGuidance();
// With no bridge found for a while, in the current language.
std::string NoControllerGuidance();
