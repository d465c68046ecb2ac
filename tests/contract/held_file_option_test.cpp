// The --held-file value a station writes is the one an update reads back;
// anything else is no held file.
#include "contract/held_file_option.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kSha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(HeldFileOption, TheStationsValueIsReadBack) {
    for (const int fd : {0, 3, 42, 9999, 0x1a4, 123456789}) {
        const std::optional<HeldFileOption> held = ReadHeldFileValue(HeldFileValue(fd, kSha256));
        ASSERT_TRUE(held) << fd;
        EXPECT_EQ(held->fd, fd);
        EXPECT_EQ(held->sha256, kSha256);
    }
}

TEST(HeldFileOption, AnythingElseIsRefused) {
    const std::string upper = "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string values[] = {
        "",
        kSha256,                             // no descriptor
        ":" + kSha256,                       // an empty one
        "1234567890:" + kSha256,             // ten digits
        "3x:" + kSha256,                     // not a number
        "-3:" + kSha256,                     // nor a negative one
        "3:" + kSha256.substr(1),            // a digit short
        "3:" + kSha256 + "0",                // a digit too many
        "3:" + upper,                        // upper case
        "3:" + kSha256.substr(0, 63) + "g",  // not hexadecimal
    };
    for (const std::string& value : values) {
        EXPECT_FALSE(ReadHeldFileValue(value)) << value;
    }
}

}  // namespace
