// UTF-16 text, where wchar_t is 16 bits (Windows): a character beyond the
// first plane is a surrogate pair, and the system's wide strings round-trip.
#include "base/wide_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace {

TEST(WideText, ASurrogatePairIsOneCharacter) {
    struct Case {
        const wchar_t* wide;
        std::string utf8;
    };
    const Case cases[] = {
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},                    // U+1F600
        {L"a\xD800\xDC00z", "a\xF0\x90\x80\x80z"},                // U+10000, the first
        {L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},                    // U+10FFFF, the last
        {L"\xD800", "\xEF\xBF\xBD"},                              // a high one alone
        {L"\xDC00x", "\xEF\xBF\xBDx"},                            // a low one alone
        {L"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},  // two highs, then a pair
        {L"\x041A\x043E", "\xD0\x9A\xD0\xBE"},                    // Cyrillic, one unit each
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(WideToUtf8Text(c.wide), c.utf8);
    }
}

TEST(WideText, TheSystemsWideTextRoundTrips) {
    for (const std::string text : {"", "touchflash.ini", "Контроллер", "\xF0\x9F\x98\x80 file"}) {
        EXPECT_EQ(WideToUtf8Text(Utf8ToWide(text)), text);
    }
    EXPECT_EQ(Utf8ToWide("\xD0\x9A"), std::wstring(L"\x041A"));
}

}  // namespace
