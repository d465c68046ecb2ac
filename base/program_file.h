// The running program's own file, to find its folder and to start it again.
#pragma once

#include <string>

// POSIX: /proc/self/exe; Windows: GetModuleFileNameW. UTF-8; empty when it
// cannot be told.
std::string OwnProgramFile();
