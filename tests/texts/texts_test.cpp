/*
 * Checks the program's texts as data, then the functions that select, format and cut them. One
 * test walks the whole text list and holds each entry to the two-piece layout and to equal printf
 * conversions in both languages; the next ones drive SelectText through the current language. That
 * language is shared by the whole process, so a test that switches it holds a LanguageGuard, and
 * the formatting test that expects Russian words relies on it being back at its start value. The
 * last tests feed FormatText, AppendUtf8 and CutUtf8 with input at the edges: percent signs in
 * arguments, invalid code points, and characters that straddle a length limit.
 */
#include "texts/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/text_format.h"
#include "base/utf8.h"
#include "tests/texts/language_guard.h"
#include "texts/language.h"

namespace {

// The printf conversions of `text` in order ("%s", "%lu", "%02u", ...).
std::vector<std::string> Conversions(const char* text) {
    // The result keeps order and duplicates, since arguments are matched to conversions by
    // position. The text "%s: %d %% (%u of %u bytes)" gives "%s", "%d", "%u", "%u".
    std::vector<std::string> found;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        // start stays on the percent sign while p moves to the character after it. For "%%" p then
        // stands on the second sign, and the loop's own step passes it, so the pair is not read as
        // the start of a conversion.
        const char* start = p++;
        if (*p == '%') {
            continue;
        }
        // Skips flags, width, precision and the length letter l, up to the conversion letter. The
        // NUL test has to come first, because strchr also finds the terminator of its own list and
        // would let p run past the end of the text.
        while (*p != '\0' && std::strchr("0123456789.-+ #l", *p) != nullptr) {
            ++p;
        }
        // p is on the conversion letter here, and the + 1 takes it in: for "%02u" p is 3 past
        // start, which makes 4 characters.
        found.emplace_back(start, static_cast<std::size_t>(p - start + 1));
    }
    return found;
}

// FormatText gets one argument list whichever language is current, so a conversion that differs or
// changes place between the pieces would read an argument as the wrong type. The expectations
// print the other piece on failure, which names the text even when the tested piece is empty.
TEST(Texts, EveryTextHasTwoPiecesWithTheSameConversions) {
    ASSERT_FALSE(AllLocalizedTexts().empty());
    for (const LocalizedText& text : AllLocalizedTexts()) {
        const char* russian = text.pieces;
        // The English piece starts right behind the NUL that ends the Russian one, the same step
        // SelectTextFor takes.
        const char* english = russian + std::strlen(russian) + 1;
        EXPECT_GT(std::strlen(russian), 0u) << english;
        EXPECT_GT(std::strlen(english), 0u) << russian;
        // The byte after the English piece's own NUL must be a NUL too; it is what stops
        // SelectTextFor when it is asked for a third piece.
        EXPECT_EQ(english[std::strlen(english) + 1], '\0') << "closing NUL missing: " << russian;
        EXPECT_EQ(Conversions(russian), Conversions(english)) << russian << " / " << english;
    }
}

TEST(Texts, SelectTextPicksThePieceOfTheCurrentLanguage) {
    // Restores Russian when the test ends, so the tests after it don't depend on the order they
    // run in.
    LanguageGuard guard;
    SetLanguageIndex(kLanguageRussian);
    EXPECT_STREQ(SelectText(kTextResultNoErrors), "Нет ошибок");
    SetLanguageIndex(kLanguageEnglish);
    EXPECT_STREQ(SelectText(kTextResultNoErrors), "No errors");
}

TEST(Texts, SelectTextGivesNullForAMissingPiece) {
    LanguageGuard guard;
    // Stepping over the Russian piece lands on a NUL, which means there is no second piece, and
    // "(null)" comes back.
    constexpr LocalizedText onlyRussian{"Только\0\0"};
    // An empty first piece is not a missing one: index 0 takes no step and therefore never meets
    // the check for a NUL, so the empty string itself is returned.
    constexpr LocalizedText emptyRussian{"\0English\0"};
    SetLanguageIndex(kLanguageEnglish);
    EXPECT_STREQ(SelectText(onlyRussian), "(null)");
    SetLanguageIndex(kLanguageRussian);
    EXPECT_STREQ(SelectText(onlyRussian), "Только");
    EXPECT_STREQ(SelectText(emptyRussian), "");
}

// The argument "100%s" holds a conversion of its own. It must come out letter for letter; if the
// finished text were formatted again, its %s would ask for an argument that was not passed. The
// expected text is Russian because no language is set here.
TEST(TextFormat, OutsideTextIsAnArgumentNeverAFormat) {
    EXPECT_EQ(FormatText(SelectText(kTextFileOpenError), "100%s", ".LDR"),
              "Ошибка открытия файла \"100%s.LDR\"");
}

TEST(TextFormat, CodePointsAsUtf8) {
    std::string text;
    // The code points cover each UTF-8 length: A takes one byte, é and Ж two, € three and the
    // emoji four.
    for (const char32_t code : {U'A', U'\u00E9', U'\u0416', U'\u20AC', U'\U0001F600'}) {
        AppendUtf8(text, code);
    }
    EXPECT_EQ(text, "AéЖ€😀");
    // Neither value can be encoded in UTF-8. Each must add one replacement character rather than
    // nothing or broken bytes.
    std::string invalid;
    AppendUtf8(invalid, 0xD800);    // a surrogate
    AppendUtf8(invalid, 0x110000);  // past Unicode
    EXPECT_EQ(invalid, "\uFFFD\uFFFD");
}

TEST(TextFormat, LongTextIsCutAtACharacterBoundary) {
    // Holds 2000 one-byte letters despite its name, so the cut can fall exactly on
    // kMaxMessageBytes. The mixed text cannot reach the limit that way: after 999 bytes the next
    // letter takes two and would make 1001.
    const std::string russian(2000, 'x');
    std::string mixed = "я" + std::string(997, 'a') + "жж";  // 2 + 997 + 4 bytes
    const std::string cut = FormatText("%s", mixed.c_str());
    EXPECT_EQ(cut.size(), 999u);  // 2 + 997; the next character would pass the limit
    // Each of these letters takes two bytes, so a limit of 3 falls inside the second one. It is
    // dropped whole, and the 2 bytes of the first remain.
    EXPECT_EQ(CutUtf8("абв", 3), "а");
    EXPECT_EQ(FormatText("%s", russian.c_str()).size(), kMaxMessageBytes);
}

}  // namespace
