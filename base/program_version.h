// The program's own version, the only one it shows of itself (the window's
// title and the command line's --version).
#pragma once

inline constexpr const char* ProgramVersion = "1.02";
