// Signed firmware for tests: Ed25519 key pairs and minisign signatures made
// here with libsodium, and the same made by the `minisign` tool where it is
// installed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/minisign_format.h"

struct SigningKey {
    MinisignPublicKey publicKey;
    std::array<uint8_t, 64> secretKey{};
};

// A new key pair; `keyId` in place of a random key ID when given.
SigningKey MakeSigningKey(std::optional<MinisignKeyId> keyId = std::nullopt);
// The signature minisign makes of `file` with `key`.
MinisignSignature SignFile(const SigningKey& key, std::span<const uint8_t> file,
                           MinisignAlgorithm algorithm, const std::string& trustedComment);

// The minisign tool, if installed: a key pair made by it without a password
// (its public key file's and secret key file's paths in `folder`), and a
// signature of `file` beside it (FILE.minisig).
bool MinisignToolInstalled();
struct ToolKey {
    std::string publicKeyFile;
    std::string secretKeyFile;
};
std::optional<ToolKey> MakeToolKey(const std::string& folder);
bool SignWithTool(const ToolKey& key, const std::string& file, bool legacy,
                  const std::string& trustedComment);
