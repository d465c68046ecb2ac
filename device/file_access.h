// Reading the firmware file and its trust files, the system's part: opened
// read-only and in binary, only when it is a regular file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_descriptor.h"

// Opens `path` (UTF-8) for reading only when it is a regular file (links
// followed). A pipe or a device typed into the file dialog would block the
// window on open or read: it is looked at before it is opened, and the file
// opened is looked at again, in case the name was swapped in between.
// `missing`, when given, says whether nothing is there by that name.
FileDescriptor OpenRegularFile(const std::string& path, bool* missing = nullptr);
// The open file's length, or -1 when it cannot be told.
long long FileLength(int fd);
// Reads up to `count` bytes from the file's start (wherever another reader of
// a shared descriptor left its position); fewer only at the end of the file
// or on an error.
std::size_t ReadUpTo(int fd, uint8_t* bytes, std::size_t count);
