#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WideToUtf8, EachUnitACodePointAndNothingForNull) {
    EXPECT_EQ(WideToUtf8(nullptr), "");
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(WideToUtf8(L"TF-0001"), "TF-0001");
    const wchar_t mixed[] = {L'A', 0x0416, 0x20AC, 0x1F600, 0};
    EXPECT_EQ(WideToUtf8(mixed), "AЖ€😀");
    // A surrogate, a value past Unicode and a negative unit are no characters.
    const wchar_t bad[] = {0xD800, 0x110000, -1, L'x', 0};
    EXPECT_EQ(WideToUtf8(bad), "\uFFFD\uFFFD\uFFFDx");
}

TEST(Utf8SequenceLength, WellFormedSequencesOnlyAsUnicodeDefinesThem) {
    const struct {
        std::string bytes;
        std::size_t length;
    } cases[] = {
        {"A", 1},
        {std::string(1, '\0'), 1},
        {"\xD0\x96", 2},          // Ж
        {"\xE2\x82\xAC", 3},      // €
        {"\xF0\x9F\x98\x80", 4},  // U+1F600
        {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF, the last code point
        {"\x80", 0},              // a continuation byte alone
        {"\xC0\x80", 0},          // overlong NUL
        {"\xC1\xBF", 0},          // overlong
        {"\xE0\x9F\xBF", 0},      // overlong three bytes
        {"\xF0\x8F\xBF\xBF", 0},  // overlong four bytes
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0},  // past Unicode
        {"\xF5\x80\x80\x80", 0},  // a lead byte never used
        {"\xD0", 0},              // cut by the end
        {"\xE2\x82", 0},          // cut by the end
        {"\xD0\x41", 0},          // no continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8SequenceLength(c.bytes, 0), c.length) << testing::PrintToString(c.bytes);
    }
    // Counted from the position asked, not from the start.
    EXPECT_EQ(Utf8SequenceLength("ab\xE2\x82\xAC", 2), 3u);
}

TEST(AppendUtf8, EveryEncodedCodePointReadsBackAsOneSequence) {
    for (char32_t code = 0; code <= 0x10FFFF; code += (code < 0x800 ? 1 : 7)) {
        std::string text;
        AppendUtf8(text, code);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        ASSERT_EQ(Utf8SequenceLength(text, 0), text.size()) << static_cast<unsigned>(code);
        if (surrogate) {
            ASSERT_EQ(text, "\uFFFD");
        }
    }
}

}  // namespace
