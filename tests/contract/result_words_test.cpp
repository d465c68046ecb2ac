// The stable words of the JSON results: one word for each reason, and the
// command line's guide names every word a script may read.
#include "contract/result_words.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An unreadable file gives an empty string, which the test below checks for before it searches.
std::string CommandLineGuide() {
    std::ifstream in(std::string(TOUCHFLASH_SOURCE_DIR) + "/docs/command-line.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ResultWords, EachReasonHasItsOwnWordAndTheGuideNamesIt) {
    const std::string guide = CommandLineGuide();
    // Stops here if the guide was not read; otherwise each word would be reported as missing from
    // it.
    ASSERT_FALSE(guide.empty());
    // The values are listed by hand, so a new reason is tested only once it is added to its group.
    const struct {
        const char* what;
        std::vector<const char*> words;
    } groups[] = {
        {"refusal",
         {FileRefusalWord(FileRefusal::kUnopenable), FileRefusalWord(FileRefusal::kBadSize),
          FileRefusalWord(FileRefusal::kUnreadable), FileRefusalWord(FileRefusal::kDamaged),
          FileRefusalWord(FileRefusal::kOtherSha256), FileRefusalWord(FileRefusal::kUnsigned),
          FileRefusalWord(FileRefusal::kBadSignature),
          FileRefusalWord(FileRefusal::kKeyUnreadable)}},
        {"mismatch",
         {ImageMisfitWord(ImageFit::kOtherSerialNumber), ImageMisfitWord(ImageFit::kOtherProduct),
          ImageMisfitWord(ImageFit::kOtherType)}},
        {"change",
         {VersionChangeWord(VersionChange::kNewer), VersionChangeWord(VersionChange::kSame),
          VersionChangeWord(VersionChange::kOlder)}},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.what);
        // A set drops duplicates, so its size falls below the list's if two reasons share a word.
        // Words are compared within a group, not between groups.
        EXPECT_EQ(std::set<std::string>(group.words.begin(), group.words.end()).size(),
                  group.words.size());
        for (const char* word : group.words) {
            // Searched with its backticks, so the word must stand in the guide as code by itself;
            // the same letters in prose or inside a longer word do not count.
            EXPECT_NE(guide.find(std::string("`") + word + "`"), std::string::npos) << word;
        }
    }
}

// For one of our bridges the result of opening it decides the word. The last case has the same kOk
// as the first, yet gives "other-device", because it is not such a bridge.
TEST(ResultWords, EachStateOfABridgeHasItsOwnWord) {
    const struct {
        bool isBridge;
        LinkResult access;
        const char* word;
    } cases[] = {
        {true, LinkResult::kOk, "ready"},           {true, LinkResult::kAccessDenied, "no-access"},
        {true, LinkResult::kBridgeInUse, "in-use"}, {true, LinkResult::kDisconnected, "unusable"},
        {false, LinkResult::kOk, "other-device"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so nothing carries over; just the two fields that the word is
        // expected to depend on are set.
        BridgeListing bridge;
        bridge.isBridge = c.isBridge;
        bridge.access = c.access;
        // Compares the characters, not the pointers.
        EXPECT_STREQ(BridgeStateWord(bridge), c.word);
    }
}

}  // namespace
