// A bridge's JSON: its own fields alone when nothing was opened; surveyed,
// its state, and the controller or why it was not read.
#include "contract/bridge_json.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/texts/language_guard.h"
#include "texts/language.h"

namespace {

// Builds a bridge with fixed names, so that a case differs in three things: whether it is our kind
// of bridge, how opening it ended (`access`), and how reading its controller ended (`read`).
SurveyedBridge Bridge(bool isBridge, LinkResult access, LinkResult read) {
    SurveyedBridge bridge;
    // Filled by position: the order must follow the members of the listing, with the port last.
    bridge.bridge = {"/dev/hidraw3", "TF-0001", "QOR", "I2C-VOSKET", isBridge, access, "1-2.3"};
    bridge.read = read;
    return bridge;
}

// A plain substring search, so callers pass the quotes and the colon too; otherwise a value could
// match in place of a member.
bool Has(const std::string& json, const std::string& member) {
    return json.find(member) != std::string::npos;
}

TEST(BridgeJson, UnsurveyedHasOnlyTheListedFields) {
    const std::string json =
        BridgeJson(Bridge(true, LinkResult::kOk, LinkResult::kTimeout), false).Text();
    // The failed read (kTimeout) must leave no trace here, since the second argument says that
    // nothing was surveyed. Comparing the whole text also fixes the order of the members.
    EXPECT_EQ(json,
              "{\"path\":\"/dev/hidraw3\",\"port\":\"1-2.3\",\"serial_number\":\"TF-0001\","
              "\"manufacturer\":\"QOR\",\"product\":\"I2C-VOSKET\"}");
}

TEST(BridgeJson, SurveyedSaysTheStateAndWhyTheControllerWasNotRead) {
    const LanguageGuard language;
    // Set before the table below, whose expected texts are fetched while it is being built.
    SetLanguageIndex(kLanguageEnglish);
    const struct {
        const char* what;
        SurveyedBridge bridge;
        std::string state;
        // Taken from the first cause that applies: "held elsewhere" has a read of kOk, yet its
        // error is that of the access, kBridgeInUse.
        std::string error;
    } cases[] = {
        {"held elsewhere", Bridge(true, LinkResult::kBridgeInUse, LinkResult::kOk), "in-use",
         LinkResultText(LinkResult::kBridgeInUse)},
        {"another device", Bridge(false, LinkResult::kOk, LinkResult::kOk), "other-device",
         SelectText(kTextCliBridgeOther)},
        {"opened, not read", Bridge(true, LinkResult::kOk, LinkResult::kTimeout), "ready",
         LinkResultText(LinkResult::kTimeout)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string json = BridgeJson(c.bridge, true).Text();
        EXPECT_TRUE(Has(json, "\"state\":\"" + c.state + "\"")) << json;
        EXPECT_TRUE(Has(json, "\"state_text\":\"" + BridgeStateText(c.bridge.bridge) + "\""))
            << json;
        EXPECT_TRUE(Has(json, "\"controller\":null")) << json;
        EXPECT_TRUE(Has(json, "\"controller_error\":\"" + c.error + "\"")) << json;
        // The function that gives the reason as plain text has to agree with the JSON.
        EXPECT_EQ(UnreadBridgeReason(c.bridge), c.error);
    }
    // The loop reaches "ready" only with a failed read; here the read succeeded as well.
    EXPECT_EQ(BridgeStateText(Bridge(true, LinkResult::kOk, LinkResult::kOk).bridge),
              SelectText(kTextCliBridgeReady));
}

}  // namespace
