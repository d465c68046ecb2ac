// The log's hints when the monitor finds no controller or no access to it.
#include <QPlainTextEdit>

#include "app/guidance_hints.h"
#include "sim/sim_control.h"
#include "texts/guidance.h"
#include "tests/app/sim_form_fixture.h"

namespace {

const std::string kNoControllerEn =
    "No controller found. Plug it in to USB. If it is plugged in, check the udev rule "
    "/usr/lib/udev/rules.d/70-touchflash.rules (built from source: install it as the README "
    "describes) and plug the controller in again.";
const std::string kAccessDeniedEn =
    "Access to the controller was denied. The udev rule: "
    "/usr/lib/udev/rules.d/70-touchflash.rules (built from source: install it as the README "
    "describes); then plug the controller in again.";

}  // namespace

TEST(GuidanceHintsTest, OneHintAfterThreeSecondsWithoutABridgeOrAtOnceWithoutAccess) {
    SetLanguageIndex(kLanguageEnglish);
    struct Tick {
        bool connected;
        LinkResult poll;
        const std::string* hint;  // nullptr: none
    };
    const Tick d{false, LinkResult::kDisconnected, nullptr};
    const Tick found{true, LinkResult::kOk, nullptr};
    struct Case {
        const char* what;
        std::vector<Tick> ticks;
    };
    std::vector<Tick> fifteen(kTicksBeforeNoBridgeHint - 1, d);
    fifteen.push_back({false, LinkResult::kDisconnected, &kNoControllerEn});
    std::vector<Case> cases;
    cases.push_back({"three seconds without a bridge", fifteen});
    {
        std::vector<Tick> ticks = fifteen;
        ticks.insert(ticks.end(), 20, d);  // once only
        ticks.push_back(found);
        ticks.insert(ticks.end(), fifteen.begin(), fifteen.end());  // lost again: again
        cases.push_back({"once, then again after a loss", ticks});
    }
    {
        std::vector<Tick> ticks(kTicksBeforeNoBridgeHint - 1, d);
        ticks.push_back(found);  // found just in time
        ticks.insert(ticks.end(), kTicksBeforeNoBridgeHint - 1, d);
        cases.push_back({"found before three seconds", ticks});
    }
    {
        std::vector<Tick> ticks(kTicksBeforeNoBridgeHint - 1, d);
        ticks.push_back({false, LinkResult::kBridgeInUse, nullptr});  // a bridge is there
        ticks.insert(ticks.end(), kTicksBeforeNoBridgeHint - 1, d);
        cases.push_back({"a bridge in use starts the count again", ticks});
    }
    cases.push_back({"access denied at once, once",
                     {{false, LinkResult::kAccessDenied, &kAccessDeniedEn},
                      {false, LinkResult::kAccessDenied, nullptr},
                      {false, LinkResult::kDisconnected, nullptr}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuidanceHints hints;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            SCOPED_TRACE(i);
            const std::optional<std::string> hint =
                hints.AfterTick(c.ticks[i].connected, c.ticks[i].poll);
            if (c.ticks[i].hint == nullptr) {
                EXPECT_FALSE(hint.has_value()) << *hint;
            } else {
                EXPECT_EQ(hint.value_or(""), *c.ticks[i].hint);
            }
        }
    }
    SetLanguageIndex(kLanguageRussian);
}

using GuidanceWindowTest = SimFormTest;

TEST_F(GuidanceWindowTest, TheLogShowsOneHintWhenNoBridgeIsFoundForThreeSeconds) {
    sim_set_bridge_count(0);
    TMainForm& form = MakeForm();
    for (int tick = 0; tick < 2 * kTicksBeforeNoBridgeHint; ++tick) {
        form.TimerQORZUMEKTOUCHTestTimer();
        form.Log().Flush();
        // Nothing before the three seconds have passed.
        if (tick + 1 < kTicksBeforeNoBridgeHint) {
            ASSERT_TRUE(form.Memo->toPlainText().isEmpty()) << tick;
        }
    }
    const QString log = form.Memo->toPlainText();
    EXPECT_TRUE(log.startsWith(QString::fromUtf8("Контроллер не найден. Подключите его к USB.")));
    EXPECT_EQ(log.count(QString::fromUtf8("Контроллер не найден")), 1);
    EXPECT_TRUE(log.contains(kUdevRulePath));
}

TEST_F(GuidanceWindowTest, AccessDeniedNamesTheRulesPath) {
    const sim_bridge_identity identity{0xFFFF, 0x2015, L"QOR", L"I2C-VOSKET", 1, 1, 0};
    sim_set_bridge_identity(0, &identity);
    TMainForm& form = MakeForm();
    form.SetLanguage(kLanguageEnglish);
    form.TimerQORZUMEKTOUCHTestTimer();
    form.Log().Flush();
    EXPECT_EQ(form.Memo->toPlainText().toStdString(), kAccessDeniedEn);
    EXPECT_EQ(form.StatusLine(),
              "Access to the controller was denied: install the udev rule described in the README");
}
