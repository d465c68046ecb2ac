// The window's preferred bridge: taken while it is listed, and then no other;
// the first bridge while it is not. The listing of the plugged bridges for
// the window's choice, and the probe of who holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/bridge.h"
#include "link/bridge_lock.h"
#include "link/bridges/plugged_bridges.h"
#include "link/bridges/preferred_bridge.h"
#include "link/commands.h"
#include "link/hid_device.h"
#include "tests/link/sim_fixture.h"
#include "tests/settings/temp_folder.h"

namespace {

// The fixture's BridgeIdentity() (the virtual bridge's USB identity) hides the
// link's struct of that name.
using Identity = struct BridgeIdentity;

class Preference : public SimLinkTest {
  protected:
    // Three bridges: TF-0001 at sim:0, TF-0002 at sim:1, one without a serial
    // number at sim:2. Resets take no time.
    void SetUp() override {
        SimLinkTest::SetUp();
        sim_set_bridge_count(3);
        sim_set_bridge_serial(0, L"TF-0001");
        sim_set_bridge_serial(1, L"TF-0002");
        for (int i = 0; i < 3; ++i) {
            sim_set_restart_ms(i, 0);
        }
    }
    // The bridge that a reset reaches; -1 when none.
    static int BridgeUsed() {
        sim_trace_clear();
        if (WriteCommand(3, 0, {}) != LinkResult::kOk) {
            return -1;
        }
        const auto sent = Traced(SIM_TRACE_SENT);
        return sent.size() == 1 ? sent[0].bridge : -1;
    }
    // Lists bridge `bridge` under a lockable file in folder_, as a real
    // hidraw node is; returns the file's path.
    std::string ListUnderAFile(int bridge) {
        const std::string node = folder_.File("hidraw" + std::to_string(bridge));
        WriteBytes(node, "");
        sim_set_bridge_path(bridge, node.c_str());
        return node;
    }

    TempFolder folder_;
};

TEST_F(Preference, ThePreferredBridgeWhileItIsListedElseTheFirst) {
    const struct {
        const char* what;
        Identity preferred;
        int unplugged;   // -1: every bridge plugged
        int usedBridge;  // the bridge a request then reaches
    } cases[] = {
        {"no preference", {}, -1, 0},
        {"by serial number", {"", "TF-0002"}, -1, 1},
        {"by path", {"sim:2", ""}, -1, 2},
        {"a serial number wins over a path", {"sim:2", "TF-0002"}, -1, 1},
        {"serial numbers compared whole", {"", "TF-000"}, -1, 0},
        {"serial number not listed", {"", "TF-0009"}, -1, 0},
        {"path not listed", {"sim:7", ""}, -1, 0},
        {"the preferred one unplugged", {"", "TF-0002"}, 1, 0},
        {"the first unplugged, none preferred", {}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLinkState();
        for (int i = 0; i < 3; ++i) {
            sim_set_plugged(i, i == c.unplugged ? 0 : 1);
        }
        PreferBridge(c.preferred);
        EXPECT_EQ(BridgeUsed(), c.usedBridge);
        EXPECT_EQ(LastOpenedBridge().path, "sim:" + std::to_string(c.usedBridge));
    }
}

TEST_F(Preference, APreferredBridgeThatCannotBeUsedIsNeverReplaced) {
    const std::string node = ListUnderAFile(1);
    PreferBridge({"", "TF-0002"});
    BridgeLock other;
    ASSERT_EQ(other.Acquire(node.c_str()), BridgeLockResult::kLocked);
    uint8_t info[33];
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kBridgeInUse);
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_EQ(LinkHandle(), nullptr);

    // Once the other program lets go, the preferred one is taken.
    other.Release();
    EXPECT_EQ(BridgeUsed(), 1);
    CloseBridge();

    sim_bridge_identity noAccess = BridgeIdentity();
    noAccess.openable = 0;
    sim_set_bridge_identity(1, &noAccess);
    EXPECT_EQ(OpenBridge(), LinkResult::kAccessDenied);
    EXPECT_EQ(LinkHandle(), nullptr);
}

TEST_F(Preference, TheOpenBridgeIsLetGoOnlyForAListedPreferredOne) {
    // Nothing preferred, or the preferred one away: the open bridge stays.
    ASSERT_EQ(OpenBridge(), LinkResult::kOk);
    EXPECT_FALSE(ReleaseUnpreferredBridge());
    sim_set_plugged(1, 0);
    PreferBridge({"", "TF-0002"});
    EXPECT_FALSE(ReleaseUnpreferredBridge());
    EXPECT_NE(LinkHandle(), nullptr);

    // Plugged in again: the open one is closed, nothing is sent, and the next
    // exchange takes the preferred one, which then stays.
    sim_set_plugged(1, 1);
    sim_trace_clear();
    EXPECT_TRUE(ReleaseUnpreferredBridge());
    EXPECT_EQ(LinkHandle(), nullptr);
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_EQ(BridgeUsed(), 1);
    EXPECT_FALSE(ReleaseUnpreferredBridge());
    EXPECT_NE(LinkHandle(), nullptr);

    // With no bridge open there is nothing to let go.
    CloseBridge();
    PreferBridge({"", "TF-0001"});
    EXPECT_FALSE(ReleaseUnpreferredBridge());
}

TEST_F(Preference, ThePluggedBridgesAreListedWithoutTouchingThemAndProbedApart) {
    const std::string held = ListUnderAFile(1);
    const std::string free = ListUnderAFile(2);
    BridgeLock other;
    ASSERT_EQ(other.Acquire(held.c_str()), BridgeLockResult::kLocked);
    ASSERT_EQ(OpenBridge(), LinkResult::kOk);  // bridge 0, held here
    PreferBridge({"", "TF-0002"});
    sim_set_plugged(2, 1);

    std::vector<PluggedBridge> bridges = ListPluggedBridges();
    ASSERT_EQ(bridges.size(), 3u);
    EXPECT_EQ(bridges[0].path, "sim:0");
    EXPECT_EQ(bridges[0].serialNumber, "TF-0001");
    EXPECT_EQ(bridges[1].path, held);
    EXPECT_EQ(bridges[1].serialNumber, "TF-0002");
    EXPECT_EQ(bridges[2].path, free);
    EXPECT_EQ(bridges[2].serialNumber, "");
    // Before the probe only what this program knows of itself.
    EXPECT_EQ(bridges[0].use, BridgeUse::kOpenHere);
    EXPECT_EQ(bridges[1].use, BridgeUse::kFree);
    EXPECT_EQ(bridges[2].use, BridgeUse::kFree);
    EXPECT_FALSE(bridges[0].preferred);
    EXPECT_TRUE(bridges[1].preferred);
    EXPECT_FALSE(bridges[2].preferred);

    ProbeBridgesInUse(bridges);
    EXPECT_EQ(bridges[0].use, BridgeUse::kOpenHere);
    EXPECT_EQ(bridges[1].use, BridgeUse::kElsewhere);
    EXPECT_EQ(bridges[2].use, BridgeUse::kFree);
    // The probe let go of what it locked, and sent nothing.
    BridgeLock after;
    EXPECT_EQ(after.Acquire(free.c_str()), BridgeLockResult::kLocked);
    EXPECT_EQ(SentCount(), 0u);

    // A bridge gone is no longer listed.
    sim_set_plugged(2, 0);
    EXPECT_EQ(ListPluggedBridges().size(), 2u);
}

}  // namespace
