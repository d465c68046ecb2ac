/*
 * Converts minisign signature and public-key files between text and structs, without any
 * cryptography. Reading splits the text into an exact number of lines, strips the comment
 * prefixes, decodes the base64 lines to exact sizes and copies the fields out by offset; any
 * mismatch gives nothing rather than a partly filled struct. Writing joins the same fields in the
 * same order, so both directions must change together.
 */
#include "device/minisign_format.h"

#include <algorithm>
#include <vector>

#include "base/base64.h"

namespace {

// The trailing space belongs to the prefix: a line that ends at the colon is refused, while an
// empty comment after the space is accepted.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// 74 bytes: the algorithm at 0, the key ID at 2 and the signature at 10. A key blob has the same
// first ten bytes and is 42 long.
constexpr std::size_t kSignatureBlobSize = 2 + 8 + 64;
constexpr std::size_t kKeyBlobSize = 2 + 8 + 32;

// Splits `text` into its lines; nothing when a line holds a NUL or a lone
// "\r", or when the text does not have exactly `count` lines.
std::optional<std::vector<std::string_view>> SplitLines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    // A final "\n" leaves `text` empty and adds no line: "a\nb\n" gives two lines, but "a\nb\n\n"
    // gives three and fails a count of two.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Takes off one "\r" only, so "a\r\r" still holds one and is refused below.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.find('\r') != std::string_view::npos ||
            line.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        // The views point into the caller's text, which must outlive them; the parsers copy the
        // comments into strings.
        lines.push_back(line);
    }
    if (lines.size() != count) {
        return std::nullopt;
    }
    return lines;
}

std::optional<std::string> CommentAfter(std::string_view line, std::string_view prefix) {
    if (!line.starts_with(prefix)) {
        return std::nullopt;
    }
    return std::string(line.substr(prefix.size()));
}

// The bytes of a base64 line of exactly `size` bytes.
std::optional<std::vector<uint8_t>> BlobOf(std::string_view line, std::size_t size) {
    std::optional<std::vector<uint8_t>> blob = DecodeBase64(line);
    // The exact size is what lets the parsers index the blob and copy from offsets without further
    // checks.
    if (!blob || blob->size() != size) {
        return std::nullopt;
    }
    return blob;
}

// Does no bounds check: `at` + N must not pass the blob's end. N comes from the target array, so
// 10 + 64 ends exactly at 74.
template <std::size_t N>
void CopyOut(const std::vector<uint8_t>& blob, std::size_t at, std::array<uint8_t, N>& to) {
    std::copy_n(blob.begin() + static_cast<std::ptrdiff_t>(at), N, to.begin());
}

template <std::size_t N>
void Append(std::vector<uint8_t>& blob, const std::array<uint8_t, N>& bytes) {
    blob.insert(blob.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text) {
    const std::optional<std::vector<std::string_view>> lines = SplitLines(text, 4);
    if (!lines) {
        return std::nullopt;
    }
    MinisignSignature signature;
    std::optional<std::string> untrusted = CommentAfter((*lines)[0], kUntrustedPrefix);
    std::optional<std::string> trusted = CommentAfter((*lines)[2], kTrustedPrefix);
    const std::optional<std::vector<uint8_t>> blob = BlobOf((*lines)[1], kSignatureBlobSize);
    const std::optional<std::vector<uint8_t>> global = BlobOf((*lines)[3], 64);
    // All four lines are tested before the blob is dereferenced below.
    if (!untrusted || !trusted || !blob || !global) {
        return std::nullopt;
    }
    if ((*blob)[0] != 'E') {
        return std::nullopt;
    }
    // The second letter's case alone tells whether the file's bytes or their hash were signed;
    // another letter is refused.
    if ((*blob)[1] == 'd') {
        signature.algorithm = MinisignAlgorithm::kLegacy;
    } else if ((*blob)[1] == 'D') {
        signature.algorithm = MinisignAlgorithm::kPrehashed;
    } else {
        return std::nullopt;
    }
    signature.untrustedComment = std::move(*untrusted);
    signature.trustedComment = std::move(*trusted);
    CopyOut(*blob, 2, signature.keyId);
    CopyOut(*blob, 10, signature.signature);
    CopyOut(*global, 0, signature.globalSignature);
    return signature;
}

std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text) {
    const std::optional<std::vector<std::string_view>> lines = SplitLines(text, 2);
    if (!lines) {
        return std::nullopt;
    }
    std::optional<std::string> untrusted = CommentAfter((*lines)[0], kUntrustedPrefix);
    const std::optional<std::vector<uint8_t>> blob = BlobOf((*lines)[1], kKeyBlobSize);
    // The order of the tests matters, since `*blob` may be read only once it is known to hold
    // something. A key is marked "Ed" even when its signatures are "ED".
    if (!untrusted || !blob || (*blob)[0] != 'E' || (*blob)[1] != 'd') {
        return std::nullopt;
    }
    MinisignPublicKey key;
    key.untrustedComment = std::move(*untrusted);
    CopyOut(*blob, 2, key.keyId);
    CopyOut(*blob, 10, key.key);
    return key;
}

std::string FormatMinisignSignature(const MinisignSignature& signature) {
    // The comments go out as they are, so they must hold no line break: the extra line would make
    // ParseMinisignSignature refuse the text.
    std::vector<uint8_t> blob = {
        'E', static_cast<uint8_t>(signature.algorithm == MinisignAlgorithm::kLegacy ? 'd' : 'D')};
    Append(blob, signature.keyId);
    Append(blob, signature.signature);
    return std::string(kUntrustedPrefix) + signature.untrustedComment + '\n' + EncodeBase64(blob) +
           '\n' + std::string(kTrustedPrefix) + signature.trustedComment + '\n' +
           EncodeBase64(signature.globalSignature) + '\n';
}

std::string FormatMinisignPublicKey(const MinisignPublicKey& key) {
    std::vector<uint8_t> blob = {'E', 'd'};
    Append(blob, key.keyId);
    Append(blob, key.key);
    return std::string(kUntrustedPrefix) + key.untrustedComment + '\n' + EncodeBase64(blob) + '\n';
}

std::string MinisignKeyIdText(const MinisignKeyId& keyId) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    // Walks from the last byte to the first, high half before low: the bytes 01 02 03 04 05 06 07
    // 08 give "0807060504030201".
    for (auto byte = keyId.rbegin(); byte != keyId.rend(); ++byte) {
        text += kDigits[*byte >> 4];
        text += kDigits[*byte & 15];
    }
    return text;
}
