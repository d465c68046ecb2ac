// SHA-256 against the standard's test vectors, and lengths around the
// padding's block boundary.
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length comes from size(), not from a closing zero, so an empty string gives a span of no
// bytes and a zero byte inside a text would be hashed like the others.
std::string HashOf(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return FormatSha256(ComputeSha256(std::span(bytes, text.size())));
}

struct Vector {
    std::string input;
    const char* digest;
};

TEST(Sha256, StandardVectors) {
    // The inputs also differ in blocks of 64 bytes. The third has 56 bytes and needs a second
    // block for its padding. The million letters fill 1000000 / 64 = 15625 blocks exactly, so the
    // padding takes a block of its own.
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(HashOf(v.input), v.digest) << "input of " << v.input.size() << " bytes";
    }
}

// 55 bytes leave room for the length in the last block, 56 do not, 64 is a
// whole block: each pads differently (digests from sha256sum).
TEST(Sha256, LengthsAroundThePadding) {
    // Padding adds one marker byte and eight length bytes: 55 + 9 = 64 fits one block, while 56 +
    // 9 = 65 needs two. At 63 the marker is the last byte of the first block.
    const Vector vectors[] = {
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(HashOf(v.input), v.digest) << v.input.size() << " bytes";
    }
}

}  // namespace
