// The log's hints when the monitor finds no controller or no access to it.
#include "texts/guidance.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include "app/guidance_hints.h"
#include "sim/sim_control.h"
#include "tests/app/sim_form_fixture.h"

namespace {

// The expected hints are written out in full instead of being taken from the texts, so a change of
// wording there has to be repeated here.
const std::string kNoControllerEn =
    "No controller found. Plug it in to USB. If it is plugged in, check the udev rule "
    "/usr/lib/udev/rules.d/70-touchflash.rules (built from source: install it as the README "
    "describes) and plug the controller in again.";
const std::string kAccessDeniedEn =
    "Access to the controller was denied. The udev rule: "
    "/usr/lib/udev/rules.d/70-touchflash.rules (built from source: install it as the README "
    "describes); then plug the controller in again.";

}  // namespace

// Each case is a script of ticks fed in order to one GuidanceHints; every tick carries the hint
// expected right after it, so a hint that comes early, late or twice fails at its own index.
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
    // N - 1 silent ticks, then the hint on tick N, where N is kTicksBeforeNoBridgeHint; the
    // script's length follows that constant, whatever the vector is called.
    std::vector<Tick> fifteen(kTicksBeforeNoBridgeHint - 1, d);
    fifteen.push_back({false, LinkResult::kDisconnected, &kNoControllerEn});
    std::vector<Case> cases;
    cases.push_back({"three seconds without a bridge", fifteen});
    {
        // The 20 further ticks without a bridge must stay silent. The found tick then clears both
        // the count and the "already said" state, so the same script has to pass a second time.
        std::vector<Tick> ticks = fifteen;
        ticks.insert(ticks.end(), 20, d);  // once only
        ticks.push_back(found);
        ticks.insert(ticks.end(), fifteen.begin(), fifteen.end());  // lost again: again
        cases.push_back({"once, then again after a loss", ticks});
    }
    {
        // The script holds 2N - 2 ticks without a bridge, but no run of them reaches N. A count
        // that went on across the found tick would give a hint in the second run.
        std::vector<Tick> ticks(kTicksBeforeNoBridgeHint - 1, d);
        ticks.push_back(found);  // found just in time
        ticks.insert(ticks.end(), kTicksBeforeNoBridgeHint - 1, d);
        cases.push_back({"found before three seconds", ticks});
    }
    {
        std::vector<Tick> ticks(kTicksBeforeNoBridgeHint - 1, d);
        // The tick is not connected, yet it must clear the count: the poll's result matters here,
        // not just the connected flag.
        ticks.push_back({false, LinkResult::kBridgeInUse, nullptr});  // a bridge is there
        ticks.insert(ticks.end(), kTicksBeforeNoBridgeHint - 1, d);
        cases.push_back({"a bridge in use starts the count again", ticks});
    }
    // A refusal is not counted up to: the hint is due on the first tick, and neither a second
    // refusal nor a plain disconnect after it brings another.
    cases.push_back({"access denied at once, once",
                     {{false, LinkResult::kAccessDenied, &kAccessDeniedEn},
                      {false, LinkResult::kAccessDenied, nullptr},
                      {false, LinkResult::kDisconnected, nullptr}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, since the count and what has been said are kept from tick to
        // tick.
        GuidanceHints hints;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            SCOPED_TRACE(i);
            const std::optional<std::string> hint =
                hints.AfterTick(c.ticks[i].connected, c.ticks[i].poll);
            if (c.ticks[i].hint == nullptr) {
                // The message after << is evaluated only when the check fails, that is when there
                // is a hint, so an empty optional is not dereferenced.
                EXPECT_FALSE(hint.has_value()) << *hint;
            } else {
                // A missing hint compares as an empty string and fails with the expected text in
                // the report.
                EXPECT_EQ(hint.value_or(""), *c.ticks[i].hint);
            }
        }
    }
    // The language index outlives this test, and the next one expects Russian text without
    // choosing a language.
    SetLanguageIndex(kLanguageRussian);
}

using GuidanceWindowTest = SimFormTest;

// Runs twice as many ticks as the hint needs: the first half shows that it does not come early,
// the second that it is not repeated.
TEST_F(GuidanceWindowTest, TheLogShowsOneHintWhenNoBridgeIsFoundForThreeSeconds) {
    sim_set_bridge_count(0);
    TMainForm& form = MakeForm();
    for (int tick = 0; tick < 2 * kTicksBeforeNoBridgeHint; ++tick) {
        // The timer's handler is called directly, so the three seconds are counted in ticks and
        // the test need not wait for them.
        form.TimerQORZUMEKTOUCHTestTimer();
        form.Log().Flush();
        // Nothing before the three seconds have passed.
        if (tick + 1 < kTicksBeforeNoBridgeHint) {
            // tick + 1 ticks have run by now, so the last check for an empty log comes after N - 1
            // of them.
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
    // The bridge stays present, unlike in the test above; with this identity the poll is expected
    // to end in a refusal of access.
    sim_set_bridge_identity(0, &identity);
    TMainForm& form = MakeForm();
    form.SetLanguage(kLanguageEnglish);
    // One tick is enough, as a refusal is reported without a count. The whole log is then
    // compared, so no other line may stand beside the hint.
    form.TimerQORZUMEKTOUCHTestTimer();
    form.Log().Flush();
    EXPECT_EQ(form.Memo->toPlainText().toStdString(), kAccessDeniedEn);
    EXPECT_EQ(form.StatusLine(),
              "Access to the controller was denied: install the udev rule described in the README");
}

TEST_F(GuidanceWindowTest, HintsFitThePaneAtTheOpeningSizeAndTheViewKeepsToTheLinesStart) {
    const sim_bridge_identity noAccess{0xFFFF, 0x2015, L"QOR", L"I2C-VOSKET", 1, 1, 0};
    const std::string wide(300, 'x');  // as an exchange-log line can be
    struct Case {
        const char* what;
        bool accessDenied;
        int32_t language;
        bool wideLinesFirst;
    };
    // Each hint appears once in each language, and the wide lines come before one case of each
    // hint.
    const Case cases[] = {
        {"no controller, Russian", false, kLanguageRussian, false},
        {"no controller, English, after wide lines", false, kLanguageEnglish, true},
        {"no access, Russian, after wide lines", true, kLanguageRussian, true},
        {"no access, English", true, kLanguageEnglish, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old window goes before the simulator and the link are reset under it. MakeForm alone
        // would build the new window first and destroy the old one after that.
        form_.reset();
        sim_reset();
        ResetLinkState();
        ResetDeviceState();
        if (c.accessDenied) {
            sim_set_bridge_identity(0, &noAccess);
        } else {
            sim_set_bridge_count(0);
        }
        TMainForm& form = MakeForm();
        // Otherwise the waiting below could let the monitor's own timer add ticks to the counted
        // ones.
        form.SetMonitorTimer(false);  // the test's ticks alone
        form.SetLanguage(c.language);
        form.show();
        WaitProcessingEvents(50);  // the window settled at its opening size
        const int wideLines = c.wideLinesFirst ? 40 : 0;
        // Enough lines to overflow the pane downwards, each too wide for it; the scroll bar checks
        // at the end rely on both.
        for (int i = 0; i < wideLines; ++i) {
            LogLine("%s", wide.c_str());
        }
        form.Log().Flush();
        // The wide lines in view from their start, not from their end.
        EXPECT_EQ(form.Memo->horizontalScrollBar()->value(), 0);
        for (int tick = 0; tick < kTicksBeforeNoBridgeHint; ++tick) {
            form.TimerQORZUMEKTOUCHTestTimer();
        }
        form.Log().Flush();

        QStringList lines = form.Memo->toPlainText().split('\n');
        ASSERT_GT(lines.size(), wideLines);
        // Each wide line is one line of the text however far it runs, so dropping the first 40
        // leaves the hint alone.
        lines.remove(0, wideLines);
        // Taken in the language in force, which is still the case's own. Joining the lines with
        // spaces must give back exactly this text, so breaks may fall only at its spaces.
        const std::string hint = c.accessDenied ? AccessDeniedGuidance() : NoControllerGuidance();
        // The same words, in more than one line.
        EXPECT_EQ(lines.join(' ').toStdString(), hint);
        EXPECT_GT(lines.size(), 1);
        // The window has kept its opening size: each line is within the pane.
        const QFontMetricsF metrics(form.Memo->font());
        // The document keeps its margin on both sides, so the text has the viewport's width less
        // twice that margin.
        const double room =
            form.Memo->viewport()->width() - 2 * form.Memo->document()->documentMargin();
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
        }
        const QScrollBar* across = form.Memo->horizontalScrollBar();
        const QScrollBar* down = form.Memo->verticalScrollBar();
        EXPECT_EQ(across->value(), 0);
        // Nothing but the hint: nothing to scroll to sideways at all.
        EXPECT_EQ(across->maximum() > 0, c.wideLinesFirst);
        // The hint's last line in view.
        EXPECT_EQ(down->value(), down->maximum());
        // The hint alone fits the pane's height; with 40 lines before it there is something to
        // scroll, and the view must have followed to the end.
        EXPECT_EQ(down->maximum() > 0, c.wideLinesFirst);
    }
}
