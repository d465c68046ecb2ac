// The monitor and the preferred bridge: once the preferred bridge is plugged
// while another is open, the monitor moves to it between operations and
// announces the controller behind it.
#include "link/bridges/preferred_bridge.h"

#include <gtest/gtest.h>

#include <string>

#include "device/connection.h"
#include "link/bridge_lock.h"
#include "tests/device/device_sim_fixture.h"

namespace {

const std::string kEnglishConnected = "******** Controller is connected *************";
const std::string kEnglishDisconnected = "******** Controller is disconnected **********";

class PreferredBridge : public DeviceSimTest {
  protected:
    // Bridge 0 and, unplugged, the preferred bridge 1 (TF-0002) with a
    // controller of serial number `serial`.
    void SetUp() override {
        DeviceSimTest::SetUp();
        sim_set_bridge_count(2);
        sim_set_bridge_serial(1, L"TF-0002");
        sim_set_plugged(1, 0);
        PreferBridge({"", "TF-0002"});
    }
    static void GiveSecondControllerSerial(unsigned serial) {
        const sim_device_info info = SimInfo(0, "QOR-ZUMEK-BOOT", serial);
        sim_set_device_info(1, SIM_MODE_BOOT, &info);
    }
    // The bridges the last requests went to, since the trace was cleared.
    static std::vector<int> BridgesRead() {
        std::vector<int> bridges;
        for (int i = 0; i < sim_trace_count(); ++i) {
            sim_trace_entry entry{};
            if (sim_trace_get(i, &entry) && entry.direction == SIM_TRACE_SENT) {
                bridges.push_back(entry.bridge);
            }
        }
        return bridges;
    }
};

TEST_F(PreferredBridge, OncePluggedTheMonitorMovesToItAndAnnouncesItsController) {
    // Also a controller that reads exactly as the first one is announced anew.
    for (const unsigned serial : {77u, 1u}) {
        SCOPED_TRACE(serial);
        ResetLinkState();
        ResetDeviceState();
        PreferBridge({"", "TF-0002"});
        sim_set_plugged(1, 0);
        GiveSecondControllerSerial(serial);
        Announce();
        MonitorTick();
        EXPECT_EQ(Connection().readCount, 2u);  // still the first bridge, no announcement
        shell.log.clear();

        sim_set_plugged(1, 1);
        sim_trace_clear();
        MonitorTick();
        EXPECT_EQ(BridgesRead(), std::vector<int>({1}));
        ASSERT_GE(shell.log.size(), 3u);
        EXPECT_EQ(shell.log[0], kEnglishConnected);
        EXPECT_EQ(shell.log[2], "The serial number   " + std::to_string(serial));
        EXPECT_TRUE(IsConnected());
        EXPECT_TRUE(shell.buttonsEnabled);

        // It stays there: the next tick only adds a dot.
        shell.log.clear();
        MonitorTick();
        EXPECT_TRUE(shell.log.empty());
        EXPECT_EQ(BridgesRead(), std::vector<int>({1, 1}));
    }
}

TEST_F(PreferredBridge, NeverWhileAnOperationRuns) {
    Announce();
    sim_set_plugged(1, 1);
    BeginOperation();
    sim_trace_clear();
    MonitorTick();
    EXPECT_EQ(BridgesRead(), std::vector<int>({0}));
    EndOperation();
    MonitorTick();
    EXPECT_EQ(BridgesRead(), std::vector<int>({0, 1}));
}

TEST_F(PreferredBridge, HeldByAnotherProgramItIsWaitedForAndNoOtherIsTaken) {
    const std::string node = folder.Write("dev/hidraw1", {});
    sim_set_bridge_path(1, node.c_str());
    BridgeLock other;
    ASSERT_EQ(other.Acquire(node.c_str()), BridgeLockResult::kLocked);
    Announce();
    shell.log.clear();

    sim_set_plugged(1, 1);
    sim_trace_clear();
    for (int tick = 0; tick < 3; ++tick) {
        MonitorTick();
        EXPECT_EQ(shell.status, "The controller is in use by another program");
        EXPECT_FALSE(IsConnected());
        EXPECT_FALSE(shell.buttonsEnabled);
    }
    EXPECT_EQ(sim_trace_count(), 0);
    EXPECT_EQ(shell.log, std::vector<std::string>({kEnglishDisconnected}));

    other.Release();
    MonitorTick();
    EXPECT_TRUE(IsConnected());
    EXPECT_EQ(BridgesRead(), std::vector<int>({1}));
}

}  // namespace
