// Finding and choosing the bridge: a bridge chosen by its path, the listing
// of every device with the bridge's IDs, and the patience with a bridge
// another program holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/bridge.h"
#include "link/bridge_lock.h"
#include "link/bridges/bridge_choice.h"
#include "link/bridges/bridge_list.h"
#include "link/bridges/bridge_patience.h"
#include "link/clock.h"
#include "link/hid_device.h"
#include "tests/link/discovery_fixture.h"
#include "tests/settings/temp_folder.h"

namespace {

// A front end names a bridge by its exact path; a USB serial number is
// matched by the front end itself, before it names the path.
TEST_F(Discovery, AChosenBridgeByItsPath) {
    Configure({kFull, kFull, kFull});
    for (int i = 0; i < 3; ++i) {
        sim_set_restart_ms(i, 0);  // each case resets the controller it reaches
    }
    sim_set_bridge_serial(0, L"TF-0001");
    sim_set_bridge_serial(1, L"TF-0002");
    const struct {
        const char* chosen;
        int usedBridge;  // -1: none found
    } cases[] = {
        {"", 0}, {"sim:2", 2}, {"sim:1", 1}, {"TF-0002", -1}, {"sim:3", -1}, {"sim:", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ResetLinkState();
        ChooseBridge(c.chosen);
        EXPECT_EQ(BridgeUsed(), c.usedBridge);
        if (c.usedBridge < 0) {
            EXPECT_EQ(OpenBridge(), LinkResult::kDisconnected);
        }
    }
    // Access is judged on the chosen bridge alone.
    ResetLinkState();
    Configure({kFull, kNoAccess});
    ChooseBridge("sim:1");
    EXPECT_EQ(OpenBridge(), LinkResult::kAccessDenied);
}

TEST_F(Discovery, ListingShowsEveryDeviceWithTheIdsAndSendsNothing) {
    Configure({kFull, kLowerCase, kNoAccess, kUnplugged});
    sim_set_bridge_serial(0, L"TF-\x0416");  // a Cyrillic letter, shown as UTF-8
    std::vector<BridgeListing> bridges;
    ASSERT_EQ(ListBridges(bridges), LinkResult::kOk);
    ASSERT_EQ(bridges.size(), 3u);
    EXPECT_EQ(bridges[0].path, "sim:0");
    EXPECT_EQ(bridges[0].serialNumber, "TF-Ж");
    EXPECT_EQ(bridges[0].manufacturer, "QOR");
    EXPECT_EQ(bridges[0].product, "I2C-VOSKET");
    EXPECT_TRUE(bridges[0].isBridge);
    EXPECT_EQ(bridges[0].access, LinkResult::kOk);
    EXPECT_EQ(bridges[1].manufacturer, "qor");
    EXPECT_FALSE(bridges[1].isBridge);
    EXPECT_EQ(bridges[2].path, "sim:2");
    EXPECT_EQ(bridges[2].access, LinkResult::kAccessDenied);
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_EQ(LinkHandle(), nullptr);

    // A bridge whose node another holder has locked is listed as in use,
    // and the listing leaves the lock where it was.
    const TempFolder folder;
    const std::string node = ListBridgeUnderAFile(folder);
    BridgeLock other;
    ASSERT_EQ(other.Acquire(node.c_str()), BridgeLockResult::kLocked);
    ASSERT_EQ(ListBridges(bridges), LinkResult::kOk);
    EXPECT_EQ(bridges[0].path, node);
    EXPECT_EQ(bridges[0].access, LinkResult::kBridgeInUse);
    other.Release();
    ASSERT_EQ(ListBridges(bridges), LinkResult::kOk);
    EXPECT_EQ(bridges[0].access, LinkResult::kOk);
    BridgeLock after;
    EXPECT_EQ(after.Acquire(node.c_str()), BridgeLockResult::kLocked);
    after.Release();

    after.Release();

    // The HID library's list alone: nothing opened (the bridge without
    // access is not found out), no lock touched.
    ASSERT_EQ(other.Acquire(node.c_str()), BridgeLockResult::kLocked);
    ASSERT_EQ(ListBridges(bridges, BridgeProbe::kNone), LinkResult::kOk);
    ASSERT_EQ(bridges.size(), 3u);
    EXPECT_EQ(bridges[0].path, node);
    EXPECT_TRUE(bridges[0].isBridge);
    EXPECT_EQ(bridges[0].access, LinkResult::kOk);
    EXPECT_EQ(bridges[2].access, LinkResult::kOk);
    EXPECT_EQ(SentCount(), 0u);
}

// Another program's short look at a bridge (its listing) must not fail a
// command: the open is tried again for a while, in the shell's waits.
TEST_F(Discovery, AHeldBridgeIsTriedAgainUntilThePatienceEnds) {
    const TempFolder folder;
    const std::string node = ListBridgeUnderAFile(folder);
    BridgeLock other;
    ASSERT_EQ(other.Acquire(node.c_str()), BridgeLockResult::kLocked);
    uint32_t waited = 0;
    uint32_t letGoAfter = UINT32_MAX;
    shell.onPumpWait = [&](uint32_t ms) {
        SkipClockAhead(ms);  // virtual time
        waited += ms;
        if (waited >= letGoAfter) {
            other.Release();
        }
    };
    EXPECT_EQ(OpenBridgePatiently(kHeldBridgePatienceMs), LinkResult::kBridgeInUse);
    EXPECT_GE(waited, kHeldBridgePatienceMs);
    EXPECT_LT(waited, kHeldBridgePatienceMs + 100);
    EXPECT_EQ(LinkHandle(), nullptr);

    waited = 0;
    letGoAfter = 300;
    EXPECT_EQ(OpenBridgePatiently(kHeldBridgePatienceMs), LinkResult::kOk);
    EXPECT_GE(waited, 300u);
    EXPECT_LT(waited, 400u);
    CloseBridge();

    // Any other reason is final at once.
    sim_reset();
    Configure({kNoAccess});
    waited = 0;
    EXPECT_EQ(OpenBridgePatiently(kHeldBridgePatienceMs), LinkResult::kAccessDenied);
    EXPECT_EQ(waited, 0u);
}

}  // namespace
