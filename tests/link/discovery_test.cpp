// Finding the bridge: identity, order, unreadable strings, no access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/bridge.h"
#include "link/bridge_lock.h"
#include "link/bridges/bridge_choice.h"
#include "link/commands.h"
#include "link/hid_binding.h"
#include "link/hid_device.h"
#include "tests/link/discovery_fixture.h"
#include "tests/settings/temp_folder.h"

namespace {

struct DiscoveryCase {
    const char* name;
    std::vector<Kind> bridges;
    LinkResult expected;
    int usedBridge;  // the bridge a request then reaches, when found
};

TEST_F(Discovery, ResultsAndTheBridgeChosen) {
    const DiscoveryCase cases[] = {
        {"one bridge", {kFull}, LinkResult::kOk, 0},
        {"no bridge", {}, LinkResult::kDisconnected, -1},
        {"unplugged", {kUnplugged}, LinkResult::kDisconnected, -1},
        {"manufacturer in lower case", {kLowerCase}, LinkResult::kDisconnected, -1},
        {"manufacturer unreadable", {kUnreadableManufacturer}, LinkResult::kCommError, -1},
        {"product unreadable", {kUnreadableProduct}, LinkResult::kCommError, -1},
        {"two bridges: first wins", {kFull, kFull}, LinkResult::kOk, 0},
        {"lower case, then the bridge", {kLowerCase, kFull}, LinkResult::kOk, 1},
        {"unreadable, then the bridge", {kUnreadableManufacturer, kFull}, LinkResult::kOk, 1},
        {"bridge, then unreadable", {kFull, kUnreadableProduct}, LinkResult::kOk, 0},
        // A later ID match sets the result back to 4 before its strings are read.
        {"unreadable, then lower case",
         {kUnreadableManufacturer, kLowerCase},
         LinkResult::kDisconnected,
         -1},
        {"lower case, then unreadable",
         {kLowerCase, kUnreadableProduct},
         LinkResult::kCommError,
         -1},
        // Listed but not openable: access denied, unless something else decides.
        {"no access", {kNoAccess}, LinkResult::kAccessDenied, -1},
        {"no access, then the bridge", {kNoAccess, kFull}, LinkResult::kOk, 1},
        {"no access, then lower case", {kNoAccess, kLowerCase}, LinkResult::kAccessDenied, -1},
        {"unreadable, then no access", {kUnreadableProduct, kNoAccess}, LinkResult::kCommError, -1},
        {"no access, unplugged", {kNoAccess, kUnplugged}, LinkResult::kAccessDenied, -1},
    };
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLinkState();
        sim_reset();
        Configure(c.bridges);
        EXPECT_EQ(OpenBridge(), c.expected);
        EXPECT_EQ(LinkHandle() != nullptr, c.expected == LinkResult::kOk);
        if (c.expected == LinkResult::kOk) {
            EXPECT_EQ(BridgeUsed(), c.usedBridge);
        } else {
            // Every exchange searches again and reports the same reason.
            uint8_t info[33];
            EXPECT_EQ(ReadCommand(1, 0, info), c.expected);
            EXPECT_EQ(SentCount(), 0u);
        }
    }
}

TEST_F(Discovery, StringsAreComparedWholeAndByteForByte) {
    const struct {
        const wchar_t* manufacturer;
        const wchar_t* product;
        LinkResult expected;
    } cases[] = {
        {L"QOR", L"I2C-VOSKET", LinkResult::kOk},
        {L"QOR ", L"I2C-VOSKET", LinkResult::kDisconnected},
        {L"QO", L"I2C-VOSKET", LinkResult::kDisconnected},
        {L"QOR", L"I2C-VOSKETX", LinkResult::kDisconnected},
        {L"Q\x041ER", L"I2C-VOSKET", LinkResult::kDisconnected},  // Cyrillic O narrows to '?'
        {L"QOR", L"i2c-vosket", LinkResult::kDisconnected},
        {L"", L"", LinkResult::kDisconnected},
    };
    for (const auto& c : cases) {
        ResetLinkState();
        const sim_bridge_identity identity = BridgeIdentity(c.manufacturer, c.product);
        sim_set_bridge_identity(0, &identity);
        EXPECT_EQ(OpenBridge(), c.expected);
    }
}

TEST_F(Discovery, WithoutStringsToCompareTheIdsAreEnough) {
    const sim_bridge_identity identity = BridgeIdentity(L"qor", L"something else");
    sim_set_bridge_identity(0, &identity);
    ASSERT_EQ(OpenBridge(), LinkResult::kDisconnected);
    hid_device* handle = nullptr;
    ASSERT_EQ(FindHidDevice(kBridgeVendorId, nullptr, kBridgeProductId, kBridgeProduct, &handle),
              LinkResult::kOk);
    ASSERT_NE(handle, nullptr);
    BoundHid().close(handle);
    // Another vendor ID is not looked at, whatever its strings say.
    sim_bridge_identity other = BridgeIdentity();
    other.vendor_id = 0x1234;
    sim_set_bridge_identity(0, &other);
    EXPECT_EQ(FindHidDevice(kBridgeVendorId, nullptr, kBridgeProductId, nullptr, &handle),
              LinkResult::kDisconnected);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(Discovery, AFailedTransferDropsTheHandleAndTheNextExchangeSearchesAgain) {
    sim_set_bridge_count(2);
    ASSERT_EQ(OpenBridge(), LinkResult::kOk);
    sim_inject_fault(0, 0x83, SIM_FAULT_POLL_FAILS, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    EXPECT_EQ(LinkHandle(), nullptr);

    // The first bridge is gone now: the new search finds the second.
    sim_set_plugged(0, 0);
    sim_trace_clear();
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kOk);
    const auto sent = Traced(SIM_TRACE_SENT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bridge, 1);
}

TEST_F(Discovery, UnplugWhileOpenFailsOnceThenReportsDisconnected) {
    ASSERT_EQ(OpenBridge(), LinkResult::kOk);
    sim_set_plugged(0, 0);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    EXPECT_EQ(LinkHandle(), nullptr);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kDisconnected);
    sim_set_plugged(0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kOk);
}

// One program per controller. A lock taken through another open file of the
// node stands for another program: flock locks of two open files exclude
// each other even within one process.
TEST_F(Discovery, BridgeHeldByAnotherProgramIsLeftAlone) {
    const TempFolder folder;
    const std::string node = ListBridgeUnderAFile(folder);

    BridgeLock other;
    ASSERT_EQ(other.Acquire(node.c_str()), BridgeLockResult::kLocked);
    uint8_t info[33];
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kBridgeInUse);
    // Not forgiven: never sent.
    EXPECT_EQ(WriteCommand(2, 0, std::span(info).first(32)), LinkResult::kBridgeInUse);
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_EQ(LinkHandle(), nullptr);

    // Another bridge nobody holds is taken instead, unless the held one was
    // chosen by its path: a chosen bridge is never exchanged for another.
    sim_set_bridge_count(2);
    EXPECT_EQ(BridgeUsed(), 1);
    CloseBridge();
    ChooseBridge(node);
    EXPECT_EQ(OpenBridge(), LinkResult::kBridgeInUse);
    EXPECT_EQ(BridgeUsed(), -1);
    ChooseBridge("");
    sim_set_bridge_count(1);

    // Once the other program lets go, ours takes the bridge and holds it
    // while it is open.
    other.Release();
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);
    BridgeLock later;
    EXPECT_EQ(later.Acquire(node.c_str()), BridgeLockResult::kInUse);
    // A failed transfer drops the handle and the lock with it.
    sim_inject_fault(0, 0x83, SIM_FAULT_SEND_FAILS, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    EXPECT_EQ(later.Acquire(node.c_str()), BridgeLockResult::kLocked);
    EXPECT_EQ(OpenBridge(), LinkResult::kBridgeInUse);
    later.Release();
    EXPECT_EQ(OpenBridge(), LinkResult::kOk);
    CloseBridge();
    EXPECT_EQ(later.Acquire(node.c_str()), BridgeLockResult::kLocked);
}

TEST_F(Discovery, PathsThatCannotBeLockedAreUsedWithoutALock) {
    TempFolder folder;
    const std::string missing = folder.File("no-such-node");
    for (const char* path : {"", missing.c_str()}) {
        SCOPED_TRACE(path);
        ResetLinkState();
        sim_reset();
        sim_set_bridge_path(0, path);  // "" gives "sim:0", no file at all
        BridgeLock lock;
        EXPECT_EQ(lock.Acquire(path), BridgeLockResult::kNotLockable);
        EXPECT_EQ(OpenBridge(), LinkResult::kOk);
        EXPECT_EQ(BridgeUsed(), 0);
    }
}

}  // namespace
