// The texts of the command line's progress display: a bar redrawn in place
// on a terminal, plain lines elsewhere.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kProgressBarWidth = 30;
// Plain lines come at every tenth of the way.
inline constexpr int kPlainLineStep = 10;

// "m:ss" left at the pace so far; "-:--" before anything is done.
std::string TimeLeftText(uint64_t elapsedMs, uint64_t done, uint64_t total);
// The bar line, e.g. "Firmware update [#######-------]  42 %  3456/8182 bytes  0:03 left".
std::string ProgressBarLine(const std::string& caption, uint64_t done, uint64_t total,
                            uint64_t elapsedMs);
// A plain line, e.g. "Firmware update: 40 % (3296 of 8182 bytes)".
std::string ProgressPlainLine(const std::string& caption, uint64_t done, uint64_t total);
