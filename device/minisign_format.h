// The files of signed firmware, in minisign's format: a detached signature
// ("FILE.minisig") and a public key ("*.pub"), read and written back. Only
// the layout lives here; device/firmware_trust.h verifies.
//
// A signature file holds four lines:
//   untrusted comment: <text>
//   base64 of: algorithm (2 bytes, "Ed" or "ED"), key ID (8), signature (64)
//   trusted comment: <text>
//   base64 of: the global signature (64) over the signature and the
//   trusted comment's text
// A public key file holds two:
//   untrusted comment: <text>
//   base64 of: algorithm (2 bytes, "Ed"), key ID (8), Ed25519 key (32)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using MinisignKeyId = std::array<uint8_t, 8>;

// How the file was signed.
enum class MinisignAlgorithm {
    kLegacy,     // "Ed": the file's bytes as they are
    kPrehashed,  // "ED": BLAKE2b-512 of the file, minisign's default
};

struct MinisignSignature {
    std::string untrustedComment;  // after "untrusted comment: "
    MinisignAlgorithm algorithm = MinisignAlgorithm::kPrehashed;
    MinisignKeyId keyId{};
    std::array<uint8_t, 64> signature{};
    std::string trustedComment;  // after "trusted comment: "
    std::array<uint8_t, 64> globalSignature{};
};

struct MinisignPublicKey {
    std::string untrustedComment;
    MinisignKeyId keyId{};
    std::array<uint8_t, 32> key{};
};

// The file's text read; nothing when it is not in the format. Lines end in
// "\n" or "\r\n"; the last line's end may be left out; nothing may follow.
// A comment holds no line end and no NUL.
std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text);
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text);
// The file's text as minisign writes it ("\n" after each line).
std::string FormatMinisignSignature(const MinisignSignature& signature);
std::string FormatMinisignPublicKey(const MinisignPublicKey& key);

// The key ID as minisign shows it: 16 upper-case hexadecimal digits of the
// eight bytes read as a little-endian number.
std::string MinisignKeyIdText(const MinisignKeyId& keyId);
