// The readers of signed firmware's files (minisign's signature and public
// key) on arbitrary texts of up to 2048 bytes, and the verification of a
// signature that reads.
//
// Input: byte 0 flags, the rest the text.
//   flag 0x01: the text is a public key file, else a signature file.
// The file signed is fixed (the 42-byte sample), and so is the one trusted
// key (from a fixed seed, key ID "TFUZZKEY"), so that the seed corpus holds
// signatures that verify and their mutations stay near them.
// Checks: a text read is written back as minisign writes it, and that reads
// back to the same fields and writes the same text again; a text that is
// already minisign's own ("\n" line ends) is written back byte for byte; a
// text that does not start "untrusted comment: " never reads. A signature's
// verdict is the one libsodium gives directly from the fields read (unknown
// key, the signature of the file or its BLAKE2b-512 hash, the global
// signature of the signature and the trusted comment, in this order); a text
// that does not read is kUnreadable.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/firmware_trust.h"
#include "device/minisign_format.h"
#include "tests/fuzz/fuzz_shell.h"

namespace {

constexpr MinisignKeyId kFuzzKeyId = {'T', 'F', 'U', 'Z', 'Z', 'K', 'E', 'Y'};

// The one trusted key, from a fixed seed.
const MinisignPublicKey& FuzzKey() {
    static const MinisignPublicKey key = [] {
        FUZZ_CHECK(sodium_init() >= 0, "libsodium");
        std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
        seed.fill(0x42);
        std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
        MinisignPublicKey made;
        crypto_sign_seed_keypair(made.key.data(), secret.data(), seed.data());
        made.keyId = kFuzzKeyId;
        return made;
    }();
    return key;
}

std::vector<uint8_t> SignedFile() {
    std::vector<uint8_t> file = {0, 0, 0, 0, 0x7b, 0, 1, 2};
    for (uint8_t i = 0; i < 32; ++i) {
        file.push_back(i);
    }
    file.push_back(0x74);
    file.push_back(0x59);
    return file;
}

bool Canonical(std::string_view text) {
    return !text.empty() && text.back() == '\n' && text.find('\r') == std::string_view::npos;
}

bool SameSignature(const MinisignSignature& a, const MinisignSignature& b) {
    return a.untrustedComment == b.untrustedComment && a.algorithm == b.algorithm &&
           a.keyId == b.keyId && a.signature == b.signature &&
           a.trustedComment == b.trustedComment && a.globalSignature == b.globalSignature;
}

bool SameKey(const MinisignPublicKey& a, const MinisignPublicKey& b) {
    return a.untrustedComment == b.untrustedComment && a.keyId == b.keyId && a.key == b.key;
}

// The verdict from the fields, with libsodium alone.
SignatureVerdict ExpectedVerdict(const MinisignSignature& signature,
                                 const std::vector<uint8_t>& file) {
    const MinisignPublicKey& key = FuzzKey();
    if (signature.keyId != key.keyId) {
        return SignatureVerdict::kUnknownKey;
    }
    std::vector<uint8_t> message = file;
    if (signature.algorithm == MinisignAlgorithm::kPrehashed) {
        message.assign(crypto_generichash_BYTES_MAX, 0);
        crypto_generichash(message.data(), message.size(), file.data(), file.size(), nullptr, 0);
    }
    if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                    key.key.data()) != 0) {
        return SignatureVerdict::kBadSignature;
    }
    std::vector<uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                    key.key.data()) != 0) {
        return SignatureVerdict::kBadTrustedComment;
    }
    return SignatureVerdict::kValid;
}

void CheckSignatureText(const std::string& text) {
    const std::vector<uint8_t> file = SignedFile();
    const std::optional<MinisignSignature> read = ParseMinisignSignature(text);
    const SignatureCheck check = VerifyMinisignSignature(file, text, std::span(&FuzzKey(), 1));
    if (!read) {
        FUZZ_CHECK(check.verdict == SignatureVerdict::kUnreadable,
                   SignatureVerdictWord(check.verdict));
        return;
    }
    FUZZ_CHECK(text.starts_with("untrusted comment: "), text);
    const std::string written = FormatMinisignSignature(*read);
    const std::optional<MinisignSignature> again = ParseMinisignSignature(written);
    FUZZ_CHECK(again && SameSignature(*again, *read), written);
    FUZZ_CHECK(FormatMinisignSignature(*again) == written, written);
    FUZZ_CHECK(!Canonical(text) || written == text, written);

    const SignatureVerdict expected = ExpectedVerdict(*read, file);
    FUZZ_CHECK(check.verdict == expected, SignatureVerdictWord(check.verdict));
    FUZZ_CHECK(check.keyId == MinisignKeyIdText(read->keyId), check.keyId);
    FUZZ_CHECK(check.trustedComment ==
                   (expected == SignatureVerdict::kValid ? read->trustedComment : std::string()),
               check.trustedComment);
}

void CheckKeyText(const std::string& text) {
    const std::optional<MinisignPublicKey> read = ParseMinisignPublicKey(text);
    if (!read) {
        return;
    }
    FUZZ_CHECK(text.starts_with("untrusted comment: "), text);
    const std::string written = FormatMinisignPublicKey(*read);
    const std::optional<MinisignPublicKey> again = ParseMinisignPublicKey(written);
    FUZZ_CHECK(again && SameKey(*again, *read), written);
    FUZZ_CHECK(FormatMinisignPublicKey(*again) == written, written);
    FUZZ_CHECK(!Canonical(text) || written == text, written);
    // A key is no signature, nor the other way round.
    FUZZ_CHECK(!ParseMinisignSignature(text), text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    InputReader input(data, size);
    const uint8_t flags = input.Byte();
    const std::vector<uint8_t> rest = input.Rest();
    const std::string text(rest.begin(), rest.end());
    if ((flags & 0x01) != 0) {
        CheckKeyText(text);
    } else {
        CheckSignatureText(text);
    }
    return 0;
}
