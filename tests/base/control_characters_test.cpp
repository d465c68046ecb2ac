#include "base/control_characters.h"

#include <gtest/gtest.h>

namespace {

// Each kind of control character, as text from outside brings them, and the
// printable text around them untouched (UTF-8 whose bytes lie in the C1
// range as continuation bytes included).
TEST(ControlCharacters, EachIsShownAsAQuestionMark) {
    struct Case {
        std::string text;
        bool keepLineFeeds;
        std::string shown;
    };
    const Case cases[] = {
        {"fw.LDR", false, "fw.LDR"},
        {"\x1b]0;title\x07x.LDR", false, "?]0;title?x.LDR"},
        {"a\x1b[2Jb", true, "a?[2Jb"},
        {std::string("nul\0end", 7), false, "nul?end"},
        {"tab\there\rback", false, "tab?here?back"},
        {"del\x7f", false, "del?"},
        {"line\nnext", true, "line\nnext"},
        {"line\nnext", false, "line?next"},
        {"csi\xc2\x9b"
         "31m",
         false, "csi?31m"},
        {"nel\xc2\x85!", false, "nel?!"},
        {"\xc2\xa0nbsp", false, "\xc2\xa0nbsp"},
        {"Файл «прошивка»", false, "Файл «прошивка»"},
        {"ü\xc2", false, "ü\xc2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceControlCharacters(c.text, c.keepLineFeeds), c.shown) << c.shown;
    }
}

}  // namespace
