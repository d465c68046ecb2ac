// The firmware file a station holds: the bytes it read once at its start, in
// a sealed memory file of its own that nothing can change, handed to each
// update it starts as an inherited descriptor. A file replaced, changed or
// deleted on disk meanwhile changes nothing of what the units write.
#pragma once

#include <cstdint>
#include <span>

#include "base/file_descriptor.h"

// The descriptor number an update child finds the held file under.
inline constexpr int kHeldFileChildFd = 3;

// A sealed copy of `bytes` (no write, no growing, no shrinking, no new seals;
// closed on exec unless handed on); not open when the system refuses one.
FileDescriptor HoldFileBytes(std::span<const uint8_t> bytes);
