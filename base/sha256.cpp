/*
 * Computes a SHA-256 digest of bytes held in memory and handles its text form. ComputeSha256
 * passes the input to CompressBlock in 64-byte blocks, in order, since each block changes the
 * state the next one starts from; the padded end goes last. FormatSha256 turns the digest into
 * text, and NormaliseSha256 brings a digest text from elsewhere into that same form, so the two
 * can be compared as strings.
 */
#include "base/sha256.h"

#include <algorithm>
#include <bit>

namespace {

// Round i of CompressBlock adds entry i, so both the values and their order decide the digest.
constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

using HashState = std::array<uint32_t, 8>;
using Block = std::array<uint8_t, 64>;

void CompressBlock(HashState& state, const Block& block) {
    std::array<uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) {
        // The first byte is the highest whatever the machine's byte order: 61 62 63 80 becomes
        // 0x61626380. The casts keep the shift by 24 out of the sign bit of an int.
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
               static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    }
    // Each word is built from earlier ones, so the loop must run upwards. Sums wrap at 32 bits, as
    // the algorithm requires.
    for (std::size_t i = 16; i < 64; ++i) {
        const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    HashState v = state;
    for (std::size_t i = 0; i < 64; ++i) {
        const uint32_t s1 = std::rotr(v[4], 6) ^ std::rotr(v[4], 11) ^ std::rotr(v[4], 25);
        const uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const uint32_t t1 = v[7] + s1 + choice + kRoundConstants[i] + w[i];
        const uint32_t s0 = std::rotr(v[0], 2) ^ std::rotr(v[0], 13) ^ std::rotr(v[0], 22);
        const uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        const uint32_t t2 = s0 + majority;
        // The new array is built in full from the old values before it is assigned.
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (std::size_t i = 0; i < 8; ++i) {
        state[i] += v[i];
    }
}

}  // namespace

Sha256Digest ComputeSha256(std::span<const uint8_t> bytes) {
    HashState state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    Block block{};
    // 150 bytes split into 128 in whole blocks and a tail of 22; the tail is 0 to 63 bytes.
    const std::size_t tail = bytes.size() % 64;
    const std::size_t whole = bytes.size() - tail;
    for (std::size_t at = 0; at < whole; at += 64) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 64, block.begin());
        CompressBlock(state, block);
    }
    // The tail, the 0x80 marker, zeros and the length in bits (big-endian):
    // one block, or two when the length no longer fits after the tail.
    block.fill(0);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(whole), tail, block.begin());
    block[tail] = 0x80;
    // The length takes bytes 56 to 63. With a tail of 55 the marker sits at 55 and all fits; from
    // 56 on the length needs a block of its own.
    if (tail >= 56) {
        CompressBlock(state, block);
        block.fill(0);
    }
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        // The lowest byte goes last: 3 bytes of input are 24 bits, so block[63] is 0x18 and the
        // other seven are 0.
        block[63 - i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    CompressBlock(state, block);

    Sha256Digest digest{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t k = 0; k < 4; ++k) {
            // Highest byte of each word first, matching how blocks are read.
            digest[4 * i + k] = static_cast<uint8_t>(state[i] >> (24 - 8 * k));
        }
    }
    return digest;
}

std::string FormatSha256(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (const uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> NormaliseSha256(const std::string& text) {
    if (text.size() != 64) {
        return std::nullopt;
    }
    std::string hex;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            hex += c;
        } else if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
            // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves lower-case letters as
            // they are.
            hex += static_cast<char>(c | 0x20);
        } else {
            return std::nullopt;
        }
    }
    return hex;
}
