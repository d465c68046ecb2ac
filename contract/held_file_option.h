// The file a station holds, handed to each update it runs: the value of the
// update's --held-file, "FD:SHA256" (the descriptor that holds the bytes the
// station read, and their SHA-256 in lower-case hexadecimal digits).
#pragma once

#include <optional>
#include <string>

struct HeldFileOption {
    int fd = -1;
    std::string sha256;
};

// The value for the descriptor `fd` and the bytes' `sha256`.
std::string HeldFileValue(int fd, const std::string& sha256);
// The descriptor and the SHA-256 of `value`; nothing when it is not one.
std::optional<HeldFileOption> ReadHeldFileValue(const std::string& value);
