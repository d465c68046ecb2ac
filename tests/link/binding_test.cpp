// Binding the HID library at run time: results 1 and 2, retried each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "link/bridge.h"
#include "link/hid_device.h"
#include "link/commands.h"
#include "link/hid_binding.h"
#include "link/result.h"
#include "tests/link/sim_fixture.h"

namespace {

using Binding = SimLinkTest;

TEST_F(Binding, BindsTheLibraryFoundByItsSonameAndFindsTheBridge) {
    ASSERT_EQ(BindHidLibrary(), LinkResult::kOk);
    EXPECT_NE(BoundHid().getDeviceInfo, nullptr);
    EXPECT_STREQ(HidLibraryName(), "libhidapi-hidraw.so.0");
    EXPECT_EQ(OpenBridge(), LinkResult::kOk);
    EXPECT_NE(LinkHandle(), nullptr);
    CloseBridge();
    EXPECT_EQ(LinkHandle(), nullptr);
    CloseBridge();  // with no handle open: nothing happens
    EXPECT_EQ(LinkHandle(), nullptr);
}

TEST_F(Binding, LibraryThatCannotBeLoadedGivesOneAtEveryAttempt) {
    SetHidLibraryName("libhidapi-hidraw-absent.so.0");
    EXPECT_EQ(OpenBridge(), LinkResult::kNoLibrary);
    EXPECT_EQ(OpenBridge(), LinkResult::kNoLibrary);
    SetLanguageIndex(kLanguageEnglish);
    EXPECT_EQ(LinkResultText(LinkResult::kNoLibrary),
              "Error loading driver libhidapi-hidraw-absent.so.0");

    // A firmware write that never left the host is not forgiven.
    LinkReport report = Request(0x82, 0, {1, 2, 3});
    shell.exchangeLogOn = true;
    EXPECT_EQ(ExchangeReport(report).result, LinkResult::kNoLibrary);
    EXPECT_EQ(report[kCommandByte], 0x82);
    // The request line only, no "Correct error".
    EXPECT_EQ(LinesWithoutTime(shell.logLines),
              std::vector<std::string>{"> CMD:82 OFFSET:0000 LEN:03 [ 01 02 03 ]"});
    EXPECT_FALSE(LinkBusy());
    EXPECT_EQ(SentCount(), 0u);

    // The next call loads again: with the library back, the bridge is found.
    SetHidLibraryName(nullptr);
    EXPECT_EQ(OpenBridge(), LinkResult::kOk);
}

TEST_F(Binding, LibraryMissingAnEntryPointGivesTwoAndIsRetried) {
    SetHidLibraryName(TOUCHFLASH_SIM_BROKEN_LIBRARY);
    EXPECT_EQ(BindHidLibrary(), LinkResult::kNoFunction);
    EXPECT_EQ(OpenBridge(), LinkResult::kNoFunction);
    uint8_t info[33];
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kNoFunction);
    EXPECT_EQ(LinkHandle(), nullptr);

    SetHidLibraryName(nullptr);
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);
}

TEST_F(Binding, OlderHidapiWithoutDeviceInfoStillFindsTheBridge) {
    // hidapi before 0.13 has no hid_get_device_info; this copy of the virtual
    // controller is a second instance, with its own bridge plugged in.
    SetHidLibraryName(TOUCHFLASH_SIM_OLD_LIBRARY);
    ASSERT_EQ(BindHidLibrary(), LinkResult::kOk);
    EXPECT_EQ(BoundHid().getDeviceInfo, nullptr);
    EXPECT_EQ(OpenBridge(), LinkResult::kOk);
    uint8_t info[33] = {};
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);
    EXPECT_TRUE(std::any_of(std::begin(info), std::end(info), [](uint8_t b) { return b != 0; }));
    CloseBridge();
}

}  // namespace
