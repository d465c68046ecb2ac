// The program's guidance for a user whom the link cannot help: where the udev
// rule that gives access to the controller is, and what to do (on Windows,
// where no rule grants access, what to do alone). The window logs it, the
// command line adds it to its result. Each system's texts are picked here
// alone: texts/guidance_posix.cpp, texts/guidance_windows.cpp.
#pragma once

#include <string>

#include "texts/texts.h"

// Where the package installs the rule that gives the user at the seat access.
inline constexpr const char* kUdevRulePath = "/usr/lib/udev/rules.d/70-touchflash.rules";

// The text of the link's "access denied" result.
LocalizedText AccessDeniedResultText();
// With access to the bridge denied, in the current language.
std::string AccessDeniedGuidance();
// With no bridge found for a while, in the current language.
std::string NoControllerGuidance();
