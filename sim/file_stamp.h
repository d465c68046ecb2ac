// What tells a file that changed from one that did not: its identity, size
// and time of change, read without opening it.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct FileStamp {
    bool exists = false;
    uint64_t identity = 0;  // the inode (0 where the system gives none)
    int64_t size = 0;
    int64_t modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOfFile(const std::string& path);

}  // namespace sim
