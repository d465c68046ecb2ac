#include "contract/held_file_option.h"

std::string HeldFileValue(int fd, const std::string& sha256) {
    return std::to_string(fd) + ":" + sha256;
}

namespace {

// Up to nine digits: a POSIX descriptor, or a Windows handle's value, which
// is not bounded by the number of open files.
constexpr std::size_t kLongestNumber = 9;

}  // namespace

std::optional<HeldFileOption> ReadHeldFileValue(const std::string& value) {
    const std::size_t colon = value.find(':');
    if (colon == 0 || colon == std::string::npos || colon > kLongestNumber ||
        value.size() - colon != 65) {
        return std::nullopt;
    }
    HeldFileOption held{0, value.substr(colon + 1)};
    for (std::size_t i = 0; i < colon; ++i) {
        if (value[i] < '0' || value[i] > '9') {
            return std::nullopt;
        }
        held.fd = held.fd * 10 + (value[i] - '0');
    }
    const bool hex = held.sha256.find_first_not_of("0123456789abcdef") == std::string::npos;
    return hex ? std::optional(held) : std::nullopt;
}
