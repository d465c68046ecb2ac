#include <gtest/gtest.h>

#include <array>
#include <string>

#include "link/bridge.h"
#include "link/hid_device.h"

namespace {

// The narrowed units of `text` up to the terminator, as bytes.
std::string Narrowed(const wchar_t* text) {
    std::string bytes;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        bytes += static_cast<char>(static_cast<unsigned char>(text[i]));
    }
    return bytes;
}

TEST(NarrowHidString, OneBytePerUnitAndQuestionMarkAbove255) {
    struct Case {
        std::wstring wide;
        std::string narrow;
    };
    const Case cases[] = {
        {L"QOR", "QOR"},
        {L"I2C-VOSKET", "I2C-VOSKET"},
        {L"Q\x041ER", "Q?R"},  // Cyrillic O is not Latin O
        {L"\x00E9\x00FF\x0100", "\xE9\xFF?"},
        {L"\x1F600", "?"},  // outside the BMP: still one unit, one byte
        {L"", ""},
    };
    for (const Case& c : cases) {
        std::array<wchar_t, 16> buffer{};
        std::copy(c.wide.begin(), c.wide.end(), buffer.begin());
        NarrowHidString(buffer);
        EXPECT_EQ(Narrowed(buffer.data()), c.narrow);
    }
}

TEST(NarrowHidString, NegativeUnitsBecomeQuestionMarks) {
    std::array<wchar_t, 3> buffer{static_cast<wchar_t>(-1), L'A', 0};
    NarrowHidString(buffer);
    EXPECT_EQ(Narrowed(buffer.data()), "?A");
}

TEST(NarrowHidString, StopsAtTheEndOfAnUnterminatedBuffer) {
    // Five units with no zero, and a guard unit after them that must stay.
    std::array<wchar_t, 6> buffer{L'A', L'B', L'C', L'D', 0x4E00, L'Z'};
    NarrowHidString(std::span(buffer).first(5));
    EXPECT_EQ(Narrowed(buffer.data()), "ABCD");
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[5], L'Z');

    NarrowHidString({});  // nothing to do, no crash
    std::array<wchar_t, 1> untouched{L'X'};
    NarrowHidString(std::span(untouched).first(0));
    EXPECT_EQ(untouched[0], L'X');
}

}  // namespace
