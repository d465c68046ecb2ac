#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// RFC 4648's test vectors, both ways.
TEST(Base64, StandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(EncodeBase64(Bytes(plain)), encoded) << plain;
        EXPECT_EQ(DecodeBase64(encoded), Bytes(plain)) << encoded;
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<uint8_t>(255 - i));
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes) << i;
    }
}

// One text for one sequence of bytes: nothing else decodes.
TEST(Base64, RefusesEveryOtherText) {
    const char* const refused[] = {
        "Zg",        // no padding
        "Zg=",       // not a whole group
        "Zh==",      // bits left over after the last byte
        "Zm9=",      // the same with one padding character
        "Zg==Zg==",  // padding before the end
        "Z===",      // three padding characters
        "=Zg=",      // padding first
        "Zm9v\n",    // a line end
        "Zm 9",      // a blank
        "Zm9-",      // the URL alphabet
    };
    for (const char* text : refused) {
        EXPECT_FALSE(DecodeBase64(text)) << text;
    }
}

}  // namespace
