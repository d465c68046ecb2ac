// Which bridge a command acts on, from the HID library's list and, where a
// serial number decides or several are to be shown, from each controller.
#include "device/bridge_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/bridge.h"
#include "link/bridges/bridge_choice.h"
#include "link/hid_device.h"
#include "tests/device/device_sim_fixture.h"

namespace {

class Selection : public DeviceSimTest {
  protected:
    // As on the command line: no monitor runs while a bridge is chosen.
    void SetUp() override {
        DeviceSimTest::SetUp();
        shell.monitorTimerOn = false;
    }
    // Three bridges: USB serials "A", "B", "B"; controllers 11, 22, 22.
    void PlugThree() {
        sim_set_bridge_count(3);
        const wchar_t* serials[] = {L"A", L"B", L"B"};
        const unsigned controllers[] = {11, 22, 22};
        for (int i = 0; i < 3; ++i) {
            sim_set_bridge_serial(i, serials[i]);
            const sim_device_info info = SimInfo(120, "QOR-ZUMEK-APPL", controllers[i]);
            sim_set_device_info(i, SIM_MODE_APP, &info);
            sim_set_device_info(i, SIM_MODE_BOOT, &info);
        }
    }
};

std::vector<std::string> Paths(const BridgeSelection& selection) {
    std::vector<std::string> paths;
    for (const SurveyedBridge& bridge : selection.shown) {
        paths.push_back(bridge.bridge.path);
    }
    return paths;
}

TEST_F(Selection, TheNamedBridgeOrARefusalThatShowsTheOnesThatWould) {
    PlugThree();
    const struct {
        const char* what;
        BridgeRequest request;
        SelectionEnd end;
        std::string path;
        std::vector<std::string> shown;
        bool surveyed;
    } cases[] = {
        {"nothing named, several",
         {},
         SelectionEnd::kSeveral,
         "",
         {"sim:0", "sim:1", "sim:2"},
         true},
        {"by path", {"sim:2", {}}, SelectionEnd::kChosen, "sim:2", {}, false},
        {"by USB serial", {"A", {}}, SelectionEnd::kChosen, "sim:0", {}, false},
        {"a USB serial two share", {"B", {}}, SelectionEnd::kSeveral, "", {"sim:1", "sim:2"}, true},
        {"a device none is",
         {"C", {}},
         SelectionEnd::kNoMatch,
         "",
         {"sim:0", "sim:1", "sim:2"},
         false},
        {"by the controller's serial", {"", 11}, SelectionEnd::kChosen, "sim:0", {}, false},
        {"a controller's serial two share",
         {"", 22},
         SelectionEnd::kSeveral,
         "",
         {"sim:1", "sim:2"},
         true},
        {"a controller's serial none has",
         {"", 33},
         SelectionEnd::kNoMatch,
         "",
         {"sim:0", "sim:1", "sim:2"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BridgeSelection selection = SelectBridge(c.request);
        EXPECT_EQ(selection.end, c.end);
        EXPECT_EQ(selection.path, c.path);
        EXPECT_EQ(Paths(selection), c.shown);
        EXPECT_EQ(selection.surveyed, c.surveyed);
        // Nothing stays open, and nothing is chosen yet.
        EXPECT_EQ(LinkHandle(), nullptr);
        EXPECT_EQ(ChosenBridge(), "");
    }
}

TEST_F(Selection, TheOneBridgePluggedInOrNone) {
    sim_set_bridge_count(1);
    BridgeSelection selection = SelectBridge({});
    EXPECT_EQ(selection.end, SelectionEnd::kChosen);
    EXPECT_EQ(selection.path, "sim:0");
    sim_set_bridge_count(0);
    selection = SelectBridge({});
    EXPECT_EQ(selection.end, SelectionEnd::kNonePlugged);
    EXPECT_TRUE(selection.shown.empty());
}

TEST_F(Selection, TheChosenControllerIsReachedOrItsBridgeClosedAgain) {
    PlugThree();
    ChooseBridge("sim:1");
    EXPECT_EQ(ReachChosenController(), LinkResult::kOk);
    EXPECT_NE(LinkHandle(), nullptr);
    CloseBridge();
    // A controller that refuses the read leaves no bridge open.
    sim_inject_fault(1, 0x01, SIM_FAULT_STATUS_FE, 0, -1);
    EXPECT_EQ(ReachChosenController(), LinkResult::kBadParameters);
    EXPECT_EQ(LinkHandle(), nullptr);
}

// The wait ends at once on what waiting could not change, after its seconds
// (in the shell's waits, on the virtual clock here) on what it could, and
// before any look once stopped.
TEST_F(Selection, TheWaitEndsOnTheControllerOnWhatCannotChangeOrAfterItsSeconds) {
    PlugThree();
    const struct {
        const char* what;
        BridgeRequest request;
        bool stopped;
        WaitEnd end;
        SelectionEnd selection;
    } cases[] = {
        {"found", {"sim:1", {}}, false, WaitEnd::kFinal, SelectionEnd::kChosen},
        {"several", {"B", {}}, false, WaitEnd::kFinal, SelectionEnd::kSeveral},
        {"none named so", {"C", {}}, false, WaitEnd::kElapsed, SelectionEnd::kNoMatch},
        {"stopped", {"sim:1", {}}, true, WaitEnd::kStopped, SelectionEnd::kNonePlugged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ControllerWait wait = AwaitController(c.request, 1, 200, [&] { return c.stopped; });
        EXPECT_EQ(wait.end, c.end);
        EXPECT_EQ(wait.last.selection.end, c.selection);
        EXPECT_EQ(wait.last.reached, LinkResult::kOk);
        CloseBridge();
        ChooseBridge("");
    }
}

}  // namespace
