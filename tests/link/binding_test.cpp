// Binding the HID library at run time: results 1 and 2, retried each time.
#include <gtest/gtest.h>

#include "link/bridge.h"
#include "link/commands.h"
#include "link/hid_binding.h"
#include "link/result.h"
#include "sim_fixture.h"

namespace {

using Binding = SimLinkTest;

TEST_F(Binding, BindsTheLibraryFoundByItsSonameAndFindsTheBridge) {
    ASSERT_EQ(BindHidLibrary(), kLinkOk);
    EXPECT_NE(BoundHid().getDeviceInfo, nullptr);
    EXPECT_STREQ(HidLibraryName(), "libhidapi-hidraw.so.0");
    EXPECT_EQ(OpenBridge(), kLinkOk);
    EXPECT_NE(LinkHandle(), nullptr);
    CloseBridge();
    EXPECT_EQ(LinkHandle(), nullptr);
    CloseBridge();  // with no handle open: nothing happens
    EXPECT_EQ(LinkHandle(), nullptr);
}

TEST_F(Binding, LibraryThatCannotBeLoadedGivesOneAtEveryAttempt) {
    SetHidLibraryName("libhidapi-hidraw-absent.so.0");
    EXPECT_EQ(OpenBridge(), kLinkNoLibrary);
    EXPECT_EQ(OpenBridge(), kLinkNoLibrary);
    SetLanguageIndex(kLanguageEnglish);
    EXPECT_EQ(LinkResultText(kLinkNoLibrary), "Error loading driver libhidapi-hidraw-absent.so.0");

    // A firmware write that never left the host is not forgiven.
    LinkReport report = Request(0x82, 0, {1, 2, 3});
    shell.exchangeLogOn = true;
    EXPECT_EQ(ExchangeReport(report), kLinkNoLibrary);
    EXPECT_EQ(report[kCommandByte], 0x82);
    // The request line only, no "Correct error".
    EXPECT_EQ(LinesWithoutTime(shell.logLines),
              std::vector<std::string>{"> CMD:82 OFFSET:0000 LEN:03 [ 01 02 03 ]"});
    EXPECT_FALSE(LinkBusy());
    EXPECT_EQ(SentCount(), 0u);

    // The next call loads again: with the library back, the bridge is found.
    SetHidLibraryName(nullptr);
    EXPECT_EQ(OpenBridge(), kLinkOk);
}

TEST_F(Binding, LibraryMissingAnEntryPointGivesTwoAndIsRetried) {
    SetHidLibraryName(TOUCHFLASH_SIM_BROKEN_LIBRARY);
    EXPECT_EQ(BindHidLibrary(), kLinkNoFunction);
    EXPECT_EQ(OpenBridge(), kLinkNoFunction);
    int32_t answered = -1;
    uint8_t info[33];
    EXPECT_EQ(ReadCommand(1, 0, info, sizeof info, answered), kLinkNoFunction);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(LinkHandle(), nullptr);

    SetHidLibraryName(nullptr);
    EXPECT_EQ(ReadCommand(1, 0, info, sizeof info, answered), kLinkOk);
}

TEST_F(Binding, OlderHidapiWithoutDeviceInfoStillFindsTheBridge) {
    // hidapi before 0.13 has no hid_get_device_info; this copy of the virtual
    // controller is a second instance, with its own bridge plugged in.
    SetHidLibraryName(TOUCHFLASH_SIM_OLD_LIBRARY);
    ASSERT_EQ(BindHidLibrary(), kLinkOk);
    EXPECT_EQ(BoundHid().getDeviceInfo, nullptr);
    EXPECT_EQ(OpenBridge(), kLinkOk);
    int32_t answered = -1;
    uint8_t info[33] = {};
    EXPECT_EQ(ReadCommand(1, 0, info, sizeof info, answered), kLinkOk);
    EXPECT_GT(answered, 0);
    CloseBridge();
}

}  // namespace
