// The firmware file a station holds: the bytes it read once at its start, in
// a file of its own that nothing can change, handed to each update it starts
// as an inherited descriptor. POSIX: a sealed memory file (held_file_posix.cpp);
// Windows: a temporary file deleted at its last close, its one handle
// read-only, others denied writing (held_file_windows.cpp). A file replaced,
// changed or deleted on disk meanwhile changes nothing of what the units write.
#pragma once

#include <cstdint>
#include <span>

#include "base/file_descriptor.h"

// The descriptor number an update child finds the held file under (POSIX;
// on Windows the child inherits the handle under its own value).
inline constexpr int kHeldFileChildFd = 3;

// A sealed copy of `bytes` (no write, no growing, no shrinking, no new seals;
// closed on exec unless handed on); not open when the system refuses one.
FileDescriptor HoldFileBytes(std::span<const uint8_t> bytes);

// The number the update child is told for `heldFd` (its --held-file):
// kHeldFileChildFd on POSIX, the inherited handle's value on Windows.
int HeldFileChildNumber(int heldFd);
