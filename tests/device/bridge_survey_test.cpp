// The controller behind each bridge, read one bridge at a time.
#include "device/bridge_survey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/bridge.h"
#include "link/bridges/bridge_choice.h"
#include "link/bridges/bridge_list.h"
#include "link/bridges/bridge_patience.h"
#include "link/hid_device.h"
#include "tests/device/device_sim_fixture.h"
#include "tests/device/other_program.h"

namespace {

class Survey : public DeviceSimTest {
  protected:
    // As on the command line: no monitor runs while the bridges are surveyed.
    void SetUp() override {
        DeviceSimTest::SetUp();
        shell.monitorTimerOn = false;
    }
    std::vector<SurveyedBridge> SurveyAll() {
        std::vector<BridgeListing> bridges;
        EXPECT_EQ(ListBridges(bridges, BridgeProbe::kNone), LinkResult::kOk);
        return SurveyBridges(bridges);
    }
};

TEST_F(Survey, EachBridgeIsOpenedByItsPathAndItsControllerRead) {
    sim_set_bridge_count(4);
    const sim_device_info second = SimInfo(0, "QOR-ZUMEK-BOOT", 77);
    sim_set_device_info(1, SIM_MODE_BOOT, &second);
    sim_bridge_identity other{0xFFFF, 0x2015, L"QOR", L"OTHER", 1, 1, 1};
    sim_set_bridge_identity(2, &other);
    sim_bridge_identity locked{0xFFFF, 0x2015, L"QOR", L"I2C-VOSKET", 1, 1, 0};
    sim_set_bridge_identity(3, &locked);
    sim_inject_fault(1, 0x01, SIM_FAULT_STATUS_FE, 1, -1);
    // The choice a front end made stays.
    ChooseBridge("sim:3");

    sim_trace_clear();
    std::vector<SurveyedBridge> surveyed = SurveyAll();
    ASSERT_EQ(surveyed.size(), 4u);
    ASSERT_TRUE(surveyed[0].info);
    EXPECT_EQ(InfoSerialNumber(*surveyed[0].info), 1u);
    ASSERT_TRUE(surveyed[1].info);
    EXPECT_EQ(InfoSerialNumber(*surveyed[1].info), 77u);
    // Another device with the IDs is left alone.
    EXPECT_FALSE(surveyed[2].info);
    EXPECT_EQ(surveyed[2].bridge.access, LinkResult::kOk);
    EXPECT_EQ(surveyed[3].bridge.access, LinkResult::kAccessDenied);
    EXPECT_FALSE(surveyed[3].info);
    // One read each, on its own bridge.
    std::vector<int> read;
    for (int i = 0; i < sim_trace_count(); ++i) {
        sim_trace_entry entry{};
        if (sim_trace_get(i, &entry) && entry.direction == SIM_TRACE_SENT) {
            read.push_back(entry.bridge);
        }
    }
    EXPECT_EQ(read, (std::vector<int>{0, 1}));
    EXPECT_EQ(ChosenBridge(), "sim:3");
    EXPECT_EQ(LinkHandle(), nullptr);

    // A controller that answers the read with a refusal: opened, not read.
    surveyed = SurveyAll();
    EXPECT_EQ(surveyed[1].bridge.access, LinkResult::kOk);
    EXPECT_EQ(surveyed[1].read, LinkResult::kBadParameters);
    EXPECT_FALSE(surveyed[1].info);
}

// Another program's bridge is tried again, in the shell's waits, until it lets
// go or the patience ends.
TEST_F(Survey, ABridgeAnotherProgramHoldsIsTriedAgainForASecond) {
    const std::string node = folder.Write("dev/hidraw0", {});
    sim_set_bridge_path(0, node.c_str());
    struct Case {
        const char* name;
        uint32_t letGoAfterMs;  // UINT32_MAX: holds on
        bool read;
    };
    for (const Case& c : {Case{"lets go", 300, true}, Case{"holds on", UINT32_MAX, false}}) {
        SCOPED_TRACE(c.name);
        OtherProgram other(node);
        ASSERT_EQ(other.OpenResult(), static_cast<int>(LinkResult::kOk));
        uint32_t waited = 0;
        shell.onPumpWait = [&](uint32_t ms) {
            waited += ms;
            if (waited >= c.letGoAfterMs) {
                other.End();
            }
        };
        const std::vector<SurveyedBridge> surveyed = SurveyAll();
        ASSERT_EQ(surveyed.size(), 1u);
        EXPECT_EQ(surveyed[0].info.has_value(), c.read);
        if (c.read) {
            EXPECT_LT(waited, 400u);
        } else {
            EXPECT_EQ(surveyed[0].bridge.access, LinkResult::kBridgeInUse);
            EXPECT_GE(waited, kHeldBridgePatienceMs);
            EXPECT_LT(waited, kHeldBridgePatienceMs + 100);
        }
    }
}

}  // namespace
