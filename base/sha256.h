// SHA-256 (FIPS 180-4), for the fingerprint of a firmware file in the update
// history. Small inputs only go through it, so one plain routine will do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest ComputeSha256(std::span<const uint8_t> bytes);
// The digest as 64 lower-case hexadecimal digits.
std::string FormatSha256(const Sha256Digest& digest);
// `text` as 64 lower-case hexadecimal digits, if it is 64 hexadecimal digits
// in any case; nothing for any other text.
std::optional<std::string> NormaliseSha256(const std::string& text);
