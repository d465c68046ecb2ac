// The connection monitor against the virtual controller.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "device/connection.h"
#include "device/controller_commands.h"
#include "device/device_info.h"
#include "device/reset.h"
#include "link/exchange.h"
#include "link/result.h"
#include "tests/device/device_sim_fixture.h"
#include "tests/device/other_program.h"

namespace {

const std::string kEnglishConnected = "******** Controller is connected *************";
const std::string kEnglishDisconnected = "******** Controller is disconnected **********";

using Monitor = DeviceSimTest;

TEST_F(Monitor, ControllerPresentAtStartIsAnnouncedAtTheFirstTick) {
    // Start-up: record cleared, buttons gated, timer on.
    ClearMonitorInfo();
    GateButtons(false);
    EXPECT_FALSE(shell.buttonsEnabled);

    shell.Pump(200);

    EXPECT_EQ(shell.monitorTicks, 1);
    EXPECT_EQ(shell.progressHides, 1);
    EXPECT_EQ(shell.log,
              (std::vector<std::string>{kEnglishConnected, "Controller          \"QOR-ZUMEK-BOOT\"",
                                        "The serial number   1", "Boot version        1.00",
                                        "Application version (application is not loaded)"}));
    EXPECT_EQ(shell.status, "Controller \"QOR-ZUMEK-BOOT\" is connected");
    EXPECT_TRUE(IsConnected());
    EXPECT_TRUE(shell.buttonsEnabled);
    // The poll's own read does not hold the monitor off, and the timer runs again.
    EXPECT_EQ(Connection().holdOff, 0);
    EXPECT_TRUE(shell.monitorTimerOn);
}

TEST_F(Monitor, TimerIsOffAndPollMarkedForTheWholePoll) {
    // The exchange pumps events once after a failed poll of the bridge: that
    // shows the state in the middle of the monitor's poll.
    bool timerOnInside = true;
    bool pollMarkedInside = false;
    shell.onPumpOnce = [&] {
        timerOnInside = shell.monitorTimerOn;
        pollMarkedInside = PollInProgress();
    };
    sim_inject_fault(0, 0x01, SIM_FAULT_POLL_FAILS, 0, 1);
    EXPECT_FALSE(PollInProgress());
    PollController();
    EXPECT_FALSE(timerOnInside);
    EXPECT_TRUE(pollMarkedInside);
    EXPECT_TRUE(shell.monitorTimerOn);
    EXPECT_FALSE(PollInProgress());
    EXPECT_TRUE(IsConnected());  // the second attempt read it
}

TEST_F(Monitor, DotsCycleOneToTenThenNoneWithoutTouchingTheLog) {
    Announce();
    const std::vector<std::string> announced = shell.log;
    std::vector<std::string> statuses;
    for (int poll = 0; poll < 12; ++poll) {
        MonitorTick();
        statuses.push_back(shell.status);
    }
    const std::string base = "Controller \"QOR-ZUMEK-BOOT\" is connected";
    for (int dots = 1; dots <= 10; ++dots) {
        EXPECT_EQ(statuses[dots - 1], base + std::string(dots, '.'));
    }
    EXPECT_EQ(statuses[10], base);
    EXPECT_EQ(statuses[11], base + ".");
    EXPECT_EQ(shell.log, announced);
    EXPECT_EQ(shell.logClears, 1);
    EXPECT_EQ(Connection().dotCount, 1);
}

TEST_F(Monitor, UnpluggingLogsOneBannerAndDisablesTheButtons) {
    Announce();
    ASSERT_TRUE(shell.buttonsEnabled);
    sim_set_plugged(0, 0);
    for (int poll = 0; poll < 3; ++poll) {
        MonitorTick();
        EXPECT_EQ(shell.status, LinkResultText(LinkResult::kDisconnected));
        EXPECT_FALSE(shell.buttonsEnabled);
    }
    EXPECT_EQ(std::count(shell.log.begin(), shell.log.end(), kEnglishDisconnected), 1);
    EXPECT_EQ(shell.log.back(), kEnglishDisconnected);
    EXPECT_FALSE(IsConnected());

    // Plugged in again: announced anew.
    sim_set_plugged(0, 1);
    MonitorTick();
    EXPECT_EQ(shell.log.front(), kEnglishConnected);
    EXPECT_TRUE(shell.buttonsEnabled);
}

TEST_F(Monitor, LanguageSwitchAnnouncesAgainInTheNewLanguage) {
    Announce();
    SetLanguageIndex(kLanguageRussian);
    SetConnected(false);
    MonitorTick();
    EXPECT_EQ(shell.log, (std::vector<std::string>{"********** Контроллер подключен *********",
                                                   "Контроллер        \"QOR-ZUMEK-BOOT\"",
                                                   "Серийный номер    1", "Версия загрузчика 1.00",
                                                   "Версия приложения (Приложение не загружено)"}));
    EXPECT_EQ(shell.status, "Контроллер \"QOR-ZUMEK-BOOT\" подключен");
    MonitorTick();
    EXPECT_EQ(shell.status, "Контроллер \"QOR-ZUMEK-BOOT\" подключен.");
    EXPECT_TRUE(shell.buttonsEnabled);
}

TEST_F(Monitor, FailedPollAfterALanguageSwitchStillDisablesTheButtons) {
    Announce();
    ASSERT_TRUE(shell.buttonsEnabled);
    SetConnected(false);  // the language switch
    sim_set_plugged(0, 0);
    const std::vector<std::string> before = shell.log;
    MonitorTick();
    EXPECT_FALSE(shell.buttonsEnabled);
    EXPECT_EQ(shell.log, before);  // no banner: the connection had already ended
    EXPECT_EQ(shell.status, LinkResultText(LinkResult::kDisconnected));
}

TEST_F(Monitor, WithoutABridgeOnlyTheStatusLineSpeaks) {
    sim_set_bridge_count(0);
    GateButtons(false);
    for (int poll = 0; poll < 3; ++poll) {
        shell.Pump(200);
        EXPECT_EQ(shell.status, "Controller is disconnected");
    }
    EXPECT_EQ(shell.monitorTicks, 3);
    EXPECT_TRUE(shell.log.empty());
    EXPECT_EQ(shell.logClears, 0);
    EXPECT_FALSE(shell.buttonsEverEnabled);
}

TEST_F(Monitor, NewNameAfterReconnectionIsShownConverted) {
    Announce();
    sim_set_plugged(0, 0);
    MonitorTick();
    // Windows-1251 "Тест" and a control character.
    const sim_device_info renamed = SimInfo(0, "\xD2\xE5\xF1\xF2\x01");
    sim_set_device_info(0, SIM_MODE_BOOT, &renamed);
    sim_set_plugged(0, 1);
    MonitorTick();
    EXPECT_EQ(shell.status, "Controller \"Тест?\" is connected");
    EXPECT_EQ(shell.log[1], "Controller          \"Тест?\"");
    MonitorTick();
    EXPECT_EQ(shell.status, "Controller \"Тест?\" is connected.");
}

// The controller answers without a loss in between, but not as the log shows
// it (a boot loader that started the new application, for one): the log must
// not go on showing a controller that is gone.
TEST_F(Monitor, ControllerThatAnswersOtherwiseIsAnnouncedAnew) {
    struct Change {
        const char* what;
        sim_device_info info;
        const char* line;  // the changed line of the new announcement
    };
    const Change changes[] = {
        {"name and version", SimInfo(123, "QOR-ZUMEK-APPL"), "Application version 1.23"},
        {"application version", SimInfo(5, "QOR-ZUMEK-BOOT"), "Application version 0.05"},
        {"serial number", SimInfo(0, "QOR-ZUMEK-BOOT", 77), "The serial number   77"},
    };
    for (const Change& change : changes) {
        const sim_device_info first = SimInfo(0, "QOR-ZUMEK-BOOT");
        sim_set_device_info(0, SIM_MODE_BOOT, &first);
        ResetDeviceState();
        Announce();
        MonitorTick();  // unchanged: dots only
        ASSERT_EQ(shell.logClears, 1) << change.what;

        sim_set_device_info(0, SIM_MODE_BOOT, &change.info);
        MonitorTick();

        EXPECT_EQ(shell.logClears, 2) << change.what;
        ASSERT_EQ(shell.log.size(), 5u) << change.what;
        EXPECT_EQ(shell.log[0], kEnglishConnected) << change.what;
        EXPECT_NE(std::find(shell.log.begin(), shell.log.end(), change.line), shell.log.end())
            << change.what;
        EXPECT_EQ(std::count(shell.everyLine.begin(), shell.everyLine.end(), kEnglishDisconnected),
                  0)
            << change.what;
        EXPECT_EQ(shell.status, "Controller \"" + std::string(change.info.name) + "\" is connected")
            << change.what;
        EXPECT_TRUE(shell.buttonsEnabled) << change.what;
        // Announced once: the next poll only adds a dot.
        MonitorTick();
        EXPECT_EQ(shell.logClears, 2) << change.what;
        shell.logClears = 0;
        shell.everyLine.clear();
    }
}

// While an update checks its new firmware the polls go on, announce a changed
// controller and end the connection of a lost one, but the status line and the
// gauge are the check's.
TEST_F(Monitor, HeldStatusLeavesTheStatusLineAndTheGaugeAlone) {
    Announce();
    HoldStatusForCheck(true);
    shell.status = "checking";
    const sim_device_info app = SimInfo(123, "QOR-ZUMEK-APPL");
    sim_set_device_info(0, SIM_MODE_BOOT, &app);
    MonitorTick();
    EXPECT_EQ(shell.log[1], "Controller          \"QOR-ZUMEK-APPL\"");
    MonitorTick();
    sim_set_plugged(0, 0);
    MonitorTick();
    EXPECT_FALSE(IsConnected());
    EXPECT_EQ(shell.log.back(), kEnglishDisconnected);
    EXPECT_EQ(shell.status, "checking");
    EXPECT_EQ(shell.progressHides, 0);

    HoldStatusForCheck(false);
    MonitorTick();
    EXPECT_EQ(shell.status, "Controller is disconnected");
    EXPECT_EQ(shell.progressHides, 1);
}

TEST_F(Monitor, AfterACommandTenTicksOnlyCountDown) {
    Announce();
    const int readsBefore = static_cast<int>(SentRequests(0x01).size());
    ASSERT_EQ(ResetDevice(), LinkResult::kOk);
    ASSERT_EQ(Connection().holdOff, 10);
    for (int tick = 0; tick < 10; ++tick) {
        MonitorTick();
    }
    EXPECT_EQ(Connection().holdOff, 0);
    EXPECT_EQ(shell.progressHides, 0);
    EXPECT_EQ(static_cast<int>(SentRequests(0x01).size()), readsBefore);
    MonitorTick();
    EXPECT_EQ(shell.progressHides, 1);
    EXPECT_GT(static_cast<int>(SentRequests(0x01).size()), readsBefore);
}

// Every command the device services send holds the monitor off, whatever
// its result; a command straight through the link does not.
TEST_F(Monitor, HoldOffIsSetByEveryCommandWhateverItsResult) {
    Announce();
    std::array<uint8_t, 33> info{};
    DeviceInfo record{};
    const std::vector<uint8_t> tooLong(33, 0);
    const std::vector<uint8_t> chunk(32, 0x11);
    std::vector<int32_t> written;
    const struct {
        const char* name;
        std::function<LinkResult()> send;
        LinkResult expected;
        int32_t holdOff;
    } cases[] = {
        {"device information", [&] { return ReadDeviceInfo(record); }, LinkResult::kOk, 10},
        {"write refused before sending", [&] { return WriteControllerCommand(3, 0, tooLong); },
         LinkResult::kBadParameters, 10},
        {"first firmware chunk", [&] { return WriteFirstFirmwareChunk(chunk); }, LinkResult::kOk,
         10},
        {"firmware data",
         [&] { return WriteFirmwareData(0, chunk, 32, [&](int32_t n) { written.push_back(n); }); },
         LinkResult::kOk, 10},
        {"the link's own read", [&] { return ReadCommand(1, 0, info); }, LinkResult::kOk, 0},
        {"read of an unplugged bridge",
         [&] {
             sim_set_plugged(0, 0);
             return ReadDeviceInfo(record);
         },
         LinkResult::kDisconnected, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PollController();  // a poll ends any hold-off
        ASSERT_EQ(Connection().holdOff, 0);
        EXPECT_EQ(c.send(), c.expected);
        EXPECT_EQ(Connection().holdOff, c.holdOff);
    }
    EXPECT_EQ(written, std::vector<int32_t>{32});
}

TEST_F(Monitor, TickInsideARunningExchangeStartsNothing) {
    Announce();
    sim_trace_clear();
    // The firmware write pumps events for 20 ms inside its exchange; a tick
    // dispatched there, even with no hold-off left, must not poll.
    bool busyInside = false;
    shell.onPumpWait = [&](uint32_t) {
        busyInside = LinkBusy();
        MonitorTick();
    };
    const std::vector<uint8_t> data(32, 0x11);
    ASSERT_EQ(Connection().holdOff, 0);
    EXPECT_EQ(WriteCommand(2, 0, data, ExchangeKind::kFirmwareWrite), LinkResult::kOk);
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(SentRequests(0x01).empty());
    EXPECT_EQ(SentRequests(0x82).size(), 1u);
    EXPECT_EQ(shell.progressHides, 0);
    EXPECT_FALSE(LinkBusy());
}

TEST_F(Monitor, ButtonsStayDisabledWhileAnOperationRuns) {
    BeginOperation();
    EXPECT_TRUE(OperationRunning());
    PollController();  // announces the controller during the operation
    EXPECT_TRUE(IsConnected());
    EXPECT_FALSE(shell.buttonsEnabled);
    EXPECT_FALSE(shell.buttonsEverEnabled);
    EndOperation();
    EXPECT_FALSE(OperationRunning());
    EXPECT_TRUE(shell.buttonsEnabled);
}

TEST_F(Monitor, BridgeHeldByAnotherProgramIsLeftAloneUntilItEnds) {
    const std::string node = folder.Write("dev/hidraw0", {});
    sim_set_bridge_path(0, node.c_str());
    OtherProgram other(node);
    ASSERT_EQ(other.OpenResult(), static_cast<int>(LinkResult::kOk));
    sim_trace_clear();

    for (int poll = 0; poll < 3; ++poll) {
        PollController();
        EXPECT_EQ(shell.status, "The controller is in use by another program");
        EXPECT_FALSE(IsConnected());
        EXPECT_FALSE(shell.buttonsEnabled);
    }
    EXPECT_EQ(sim_trace_count(), 0);  // not a single report sent
    EXPECT_TRUE(shell.log.empty());

    other.End();
    PollController();
    EXPECT_TRUE(IsConnected());
    EXPECT_EQ(shell.status, "Controller \"QOR-ZUMEK-BOOT\" is connected");
    EXPECT_EQ(SentRequests(0x01).size(), 1u);
    ASSERT_FALSE(shell.log.empty());
    EXPECT_EQ(shell.log[0], kEnglishConnected);

    // And now the other way round: ours holds it, a new one is refused.
    OtherProgram second(node);
    EXPECT_EQ(second.OpenResult(), static_cast<int>(LinkResult::kBridgeInUse));
}

}  // namespace
