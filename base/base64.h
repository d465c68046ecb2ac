// Base64 (RFC 4648, the standard alphabet, padded), for the signature and
// key files of signed firmware.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string EncodeBase64(std::span<const uint8_t> bytes);
// The bytes of a padded text of whole groups of four; nothing for any other
// character, a missing or misplaced padding, or bits left over that are not
// zero (so that one text stands for one sequence of bytes, and back).
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);
