// The firmware update and the reset, end to end against the virtual controller.
#include "device/update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/connection.h"
#include "device/controller_commands.h"
#include "device/firmware_file.h"
#include "device/reset.h"
#include "link/bridges/preferred_bridge.h"
#include "link/clock.h"
#include "link/result.h"
#include "link/stop_request.h"
#include "tests/device/device_sim_fixture.h"
#include "tests/device/update_requests.h"
#include "ui/shell.h"

namespace {

constexpr uint8_t kFirmwareWrite = 0x82;
constexpr uint8_t kReadInfo = 0x01;

const std::vector<std::string> kDeviceLinesBoot = {
    "******************* Device *******************",
    "Controller          \"QOR-ZUMEK-BOOT\"",
    "The serial number   1",
    "Boot version        1.00",
    "Application version (application is not loaded)",
};

// The block after the sample's data: its CRC and 30 zero bytes.
std::vector<uint8_t> SampleTail() {
    std::vector<uint8_t> tail(32, 0);
    tail[0] = 0x74;
    tail[1] = 0x59;
    return tail;
}

std::vector<uint8_t> Pattern(std::size_t size) {
    std::vector<uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return data;
}

// Command bytes of every request sent, in order.
std::vector<uint8_t> SentCommandBytes() {
    std::vector<uint8_t> commands;
    for (int i = 0; i < sim_trace_count(); ++i) {
        sim_trace_entry entry{};
        if (sim_trace_get(i, &entry) && entry.direction == SIM_TRACE_SENT) {
            commands.push_back(entry.report[1]);
        }
    }
    return commands;
}

const std::string kChecking = "Checking the new firmware…";

class Update : public DeviceSimTest {
  protected:
    // The file the chooser returns; the controller starts what is written as
    // the file's version (unless a test changes that).
    void Choose(const std::vector<uint8_t>& file, const std::string& name = "fw.LDR") {
        shell.chosenFile = folder.Write(name, file);
        if (file.size() >= 6) {
            sim_set_unmarked_app_version(0, static_cast<unsigned short>(file[4] | (file[5] << 8)));
        }
    }
    // Waits return at once until the update checks the new firmware; from
    // there on they take real time and drive the monitor again, so that the
    // controller has the time to start what was written.
    void QuickUntilTheCheck(std::function<void(uint32_t)> onWait = {}) {
        shell.realTime = false;
        shell.onPumpWait = [this, onWait](uint32_t ms) {
            if (onWait) {
                onWait(ms);
            }
            if (shell.status == kChecking) {
                shell.realTime = true;
                shell.driveMonitor = true;
            }
        };
    }
    void SetBootInfo(unsigned short appVersion) {
        const sim_device_info info = SimInfo(appVersion, "QOR-ZUMEK-BOOT");
        sim_set_device_info(0, SIM_MODE_BOOT, &info);
    }
    // A controller running its application (version 1.00).
    void RunApplication() {
        const sim_device_info info = SimInfo(100, "QOR-ZUMEK-APPL");
        sim_set_device_info(0, SIM_MODE_APP, &info);
        sim_set_mode(0, SIM_MODE_APP);
    }
    // Records whether the buttons were enabled while the update ran.
    void WatchButtons() {
        shell.onPumpWait = [this](uint32_t) {
            enabledDuringOperation =
                enabledDuringOperation || (OperationRunning() && shell.buttonsEnabled);
        };
    }
    bool enabledDuringOperation = false;
};

TEST_F(Update, BootLoaderControllerGetsTheSampleInTwoChunks) {
    Announce();
    shell.everyLine.clear();
    sim_trace_clear();
    WatchButtons();
    Choose(SampleFile42());

    ClickUpdate(shell);

    EXPECT_TRUE(shell.boxes.empty());
    const std::vector<SentRequest> writes = SentRequests(kFirmwareWrite);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].offset, 0);
    EXPECT_EQ(writes[0].data, CountingData());
    EXPECT_EQ(writes[1].offset, 32);
    EXPECT_EQ(writes[1].data, SampleTail());

    EXPECT_EQ(shell.progressStarts,
              (std::vector<std::pair<int32_t, std::string>>{{32, "Firmware update"}}));
    EXPECT_EQ(shell.progressSteps, (std::vector<int32_t>{32, 32}));
    ASSERT_EQ(shell.notices.size(), 1u);
    EXPECT_EQ(shell.notices[0].text, "The device is updated to version 1.23");
    EXPECT_EQ(shell.notices[0].hideAfterMs, 3000);
    EXPECT_EQ(shell.notices[0].flashPeriodMs, 250);

    std::vector<std::string> expectedLines = kDeviceLinesBoot;
    expectedLines.insert(expectedLines.end(), {"******************* Update *******************",
                                               "The update file           \"fw.LDR\"",
                                               "Application version       1.23"});
    EXPECT_EQ(std::vector<std::string>(shell.everyLine.begin(),
                                       shell.everyLine.begin() + expectedLines.size()),
              expectedLines);
    // The boot loader started the new application: the monitor announced it
    // anew below the update's record, which stays, then the check named the
    // version it runs.
    expectedLines.insert(
        expectedLines.end(),
        {"******** Controller is connected *************", "Controller          \"QOR-ZUMEK-APPL\"",
         "The serial number   1", "Boot version        1.00", "Application version 1.23",
         "The controller runs firmware version 1.23"});
    EXPECT_EQ(shell.log, expectedLines);
    // The check's status stood until the notice; the gauge was not hidden.
    ASSERT_GE(shell.statuses.size(), 2u);
    EXPECT_EQ(shell.statuses.back(), kChecking);
    EXPECT_EQ(shell.progressHides, 0);
    EXPECT_FALSE(enabledDuringOperation);
    // Gated for the operation, then enabled again for the connected controller.
    EXPECT_EQ(shell.buttonHistory.back(), true);
    EXPECT_FALSE(OperationRunning());
    EXPECT_EQ(ReadStoredFirmwarePath(), shell.chosenFile);

    std::vector<uint8_t> expectedFlash = CountingData();
    const std::vector<uint8_t> tail = SampleTail();
    expectedFlash.insert(expectedFlash.end(), tail.begin(), tail.end());
    EXPECT_EQ(StoredFlash(), expectedFlash);
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
}

TEST_F(Update, LargestFileIsSentWithTheBlockAfterItsCrc) {
    QuickUntilTheCheck();  // the 20 ms pauses before each chunk only count
    const std::vector<uint8_t> data = Pattern(8182);
    const std::vector<uint8_t> file = MakeLdr({}, data);
    ASSERT_EQ(file.size(), 8192u);
    Choose(file);

    ClickUpdate(shell);

    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_EQ(shell.progressStarts.size(), 1u);
    EXPECT_EQ(shell.progressStarts[0].first, 8182);
    const std::vector<SentRequest> writes = SentRequests(kFirmwareWrite);
    ASSERT_EQ(writes.size(), 257u);
    EXPECT_EQ(writes.back().offset, 8192);
    EXPECT_EQ(writes.back().data.size(), 22u);
    // Data, CRC, then 30 zero bytes from past the end of the file.
    std::vector<uint8_t> expected = data;
    expected.push_back(file[8190]);
    expected.push_back(file[8191]);
    expected.resize(expected.size() + 30, 0);
    EXPECT_EQ(StoredFlash(), expected);
    EXPECT_EQ(shell.notices.size(), 1u);
}

TEST_F(Update, ApplicationRefusesTheFirstBlockRestartsAndGetsTheImage) {
    RunApplication();
    Announce();
    sim_trace_clear();
    WatchButtons();
    Choose(SampleFile42());

    ClickUpdate(shell);

    EXPECT_TRUE(shell.boxes.empty());
    const std::vector<SentRequest> writes = SentRequests(kFirmwareWrite);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].offset, 0);
    EXPECT_EQ(writes[0].data, CountingData());
    EXPECT_EQ(writes[1].offset, 0);
    EXPECT_EQ(writes[1].data, CountingData());
    EXPECT_EQ(writes[2].offset, 32);
    EXPECT_EQ(writes[2].data, SampleTail());
    // The device read, the read again once the file is chosen, the first
    // block alone, the monitor's polls until it saw the controller again, the
    // image, then the monitor's polls of the check.
    const std::vector<uint8_t> commands = SentCommandBytes();
    const auto lastWrite = std::find(commands.rbegin(), commands.rend(), kFirmwareWrite).base() - 1;
    const std::size_t image = static_cast<std::size_t>(lastWrite - commands.begin()) - 1;
    ASSERT_GE(image, 4u);
    EXPECT_EQ(commands[0], kReadInfo);
    EXPECT_EQ(commands[1], kReadInfo);
    EXPECT_EQ(commands[2], kFirmwareWrite);
    EXPECT_EQ(commands[3], kReadInfo);
    EXPECT_EQ(commands[image - 1], kReadInfo);
    EXPECT_EQ(commands[image], kFirmwareWrite);
    EXPECT_TRUE(std::all_of(lastWrite + 1, commands.end(),
                            [](uint8_t command) { return command == kReadInfo; }));

    // The announcement of the restarted boot loader replaced the log before
    // the image went out; the new application's came after it.
    const std::vector<std::string> bootAnnounced = {
        "******** Controller is connected *************", "Controller          \"QOR-ZUMEK-BOOT\""};
    EXPECT_NE(std::search(shell.everyLine.begin(), shell.everyLine.end(), bootAnnounced.begin(),
                          bootAnnounced.end()),
              shell.everyLine.end());
    ASSERT_GE(shell.log.size(), 2u);
    EXPECT_EQ(shell.log[1], "Controller          \"QOR-ZUMEK-APPL\"");
    EXPECT_EQ(shell.log.back(), "The controller runs firmware version 1.23");
    EXPECT_EQ(shell.progressSteps, (std::vector<int32_t>{32, 32}));
    ASSERT_EQ(shell.notices.size(), 1u);
    EXPECT_EQ(shell.notices[0].text, "The device is updated to version 1.23");

    EXPECT_FALSE(enabledDuringOperation);
    EXPECT_TRUE(IsConnected());
    EXPECT_TRUE(shell.buttonsEnabled);
    EXPECT_EQ(InfoAppVersion(Connection().monitorInfo), 123);
}

TEST_F(Update, ControllerThatStaysAwayEndsWithTheFirstBlocksResult) {
    RunApplication();
    Announce();
    sim_trace_clear();
    int waits = 0;
    shell.onPumpWait = [&](uint32_t ms) {
        if (ms == 100 && ++waits == 1) {
            sim_set_plugged(0, 0);  // it never comes back
        }
    };
    Choose(SampleFile42());

    ClickUpdate(shell);

    EXPECT_EQ(waits, 50);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, BoxKind::kError);
    EXPECT_EQ(shell.boxes[0].text, "Failed to update the firmware\nFailed result");
    EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 1u);
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_FALSE(IsConnected());
    EXPECT_FALSE(shell.buttonsEnabled);
    // The monitor found it lost meanwhile; the update's end says more.
    EXPECT_EQ(shell.status, "The firmware update failed");
    EXPECT_EQ(shell.log.back(),
              "The update failed: 0 of 64 bytes written. Why: Failed result. The controller "
              "stays in its boot loader: update it again");
}

// A poll inside a wait can take two answer deadlines, so a wait may last far
// longer than its 100 ms: the wait for the controller ends after 5 s on the
// clock or after the 50th wait, whichever comes first, and still checks for
// the controller after every wait.
uint32_t fakeNow = 0;
uint32_t FakeTick() {
    return fakeNow;
}

TEST_F(Update, ReconnectionWaitEndsAfterFiveSecondsOrFiftyWaits) {
    struct Case {
        uint32_t msPerWait;   // the clock's advance over one 100 ms wait
        int announcedAtWait;  // 0: never
        int expectedWaits;
        bool updated;
    };
    const Case cases[] = {
        {100, 0, 50, false},  // waits as long as asked: the 50th ends it
        {2100, 0, 3, false},  // each wait holds a poll of two deadlines: 5 s end it
        {1000, 0, 5, false},  // 5.0 s exactly
        {4999, 0, 2, false}, {2500, 2, 2, true},  // seen at the wait that reaches 5 s: goes on
        {100, 50, 50, true},                      // seen after the 50th wait: goes on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("per wait " + std::to_string(c.msPerWait) + " ms, seen at wait " +
                     std::to_string(c.announcedAtWait));
        ResetLinkState();
        ResetDeviceState();
        sim_reset();
        shell.boxes.clear();
        shell.notices.clear();
        RunApplication();
        sim_set_restart_ms(0, 0);
        Announce();
        fakeNow = 1000;
        SetTickSource(FakeTick);
        shell.driveMonitor = false;
        shell.realTime = false;
        int waits = 0;
        shell.onPumpWait = [&](uint32_t ms) {
            if (ms != 100) {
                fakeNow += ms;  // the pause before a firmware write
                return;
            }
            fakeNow += c.msPerWait;
            if (++waits == c.announcedAtWait) {
                PollController();
            }
        };
        Choose(SampleFile42());

        ClickUpdate(shell);

        EXPECT_EQ(waits, c.expectedWaits);
        // Seen in time, the image is written after the first block (the check
        // of the new firmware that follows is not driven here).
        EXPECT_EQ(SentRequests(kFirmwareWrite).size() > 1, c.updated);
        if (!c.updated) {
            ASSERT_EQ(shell.boxes.size(), 1u);
            EXPECT_EQ(shell.boxes[0].text, "Failed to update the firmware\nFailed result");
        }
        SetTickSource(nullptr);
    }
}

TEST_F(Update, ControllerAnnouncedDuringTheLastWaitIsUpdated) {
    RunApplication();
    sim_set_restart_ms(0, 0);
    Announce();
    sim_trace_clear();
    shell.driveMonitor = false;
    int waits = 0;
    QuickUntilTheCheck([&](uint32_t ms) {
        if (ms == 100 && ++waits == 50) {
            PollController();
        }
    });
    Choose(SampleFile42());

    ClickUpdate(shell);

    EXPECT_EQ(waits, 50);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 3u);
    ASSERT_EQ(shell.notices.size(), 1u);
}

TEST_F(Update, FirstBlockThatNeverReachedTheBridgeAlsoWaits) {
    RunApplication();
    sim_set_restart_ms(0, 0);
    Announce();
    sim_trace_clear();
    shell.driveMonitor = false;
    // The first block's send fails; the controller is announced at the third wait.
    sim_inject_fault(0, kFirmwareWrite, SIM_FAULT_SEND_FAILS, 0, 1);
    int waits = 0;
    QuickUntilTheCheck([&](uint32_t ms) {
        if (ms == 100 && ++waits == 3) {
            sim_set_mode(0, SIM_MODE_BOOT);
            PollController();
        }
    });
    Choose(SampleFile42());

    ClickUpdate(shell);

    EXPECT_EQ(waits, 3);
    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_EQ(shell.notices.size(), 1u);
    const std::vector<SentRequest> writes = SentRequests(kFirmwareWrite);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 1].offset, 32);
}

// The application refuses the first block and restarts; its answer is lost
// and the restart outlasts the answer deadline. The forgiven write is no
// acceptance: the image waits for the controller to be seen again, instead of
// going out to a controller that is still away (and losing its first chunk).
TEST_F(Update, FirstBlockWhoseAnswerIsLostWaitsForTheController) {
    RunApplication();
    sim_set_restart_ms(0, 1200);
    Announce();
    sim_trace_clear();
    sim_inject_fault(0, kFirmwareWrite, SIM_FAULT_LOST_ANSWER, 0, 1);
    const std::vector<uint8_t> data = Pattern(32);
    const std::vector<uint8_t> file = MakeLdr({}, data);
    Choose(file);

    ClickUpdate(shell);

    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_EQ(shell.notices.size(), 1u);
    // The two reads, the first block, then the image once the monitor
    // announced the boot loader.
    const std::vector<uint8_t> commands = SentCommandBytes();
    const auto lastWrite = std::find(commands.rbegin(), commands.rend(), kFirmwareWrite).base() - 1;
    ASSERT_GE(lastWrite - commands.begin(), 4);
    EXPECT_EQ(commands[1], kReadInfo);
    EXPECT_EQ(commands[2], kFirmwareWrite);
    EXPECT_EQ(*(lastWrite - 2), kReadInfo);
    std::vector<uint8_t> expected = data;
    expected.push_back(file[file.size() - 2]);
    expected.push_back(file[file.size() - 1]);
    expected.resize(expected.size() + 30, 0);
    EXPECT_EQ(StoredFlash(), expected);
}

// The program's clock runs with the recorder's waits: the check's 10 s pass
// without anybody waiting for them.
uint64_t* clockPumpedMs = nullptr;
uint32_t PumpedTickCount() {
    return 0xFFFFF000u + static_cast<uint32_t>(*clockPumpedMs);  // wraps during the test
}

class UpdateCheck : public Update {
  protected:
    // A failed check: its box, no notice, and the log line of what was seen.
    void ExpectNotStarted(const std::string& logLine) {
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].kind, BoxKind::kError);
        EXPECT_EQ(shell.boxes[0].text,
                  "Failed to update the firmware\nThe controller did not start the new firmware");
        EXPECT_TRUE(shell.notices.empty());
        ASSERT_GE(shell.log.size(), 2u);
        EXPECT_EQ(shell.log[shell.log.size() - 2], logLine);
        // The update's last line: how far it got, why, what to do.
        EXPECT_EQ(shell.log.back(),
                  "The update failed: 64 of 64 bytes written. Why: The controller did not start "
                  "the new firmware. The controller stays in its boot loader: update it again");
        EXPECT_FALSE(OperationRunning());
    }
};

// The request of the first chunk is lost on its way and gets no answer: the
// write is forgiven, the boot loader never saw the start of the image and
// keeps waiting for one.
TEST_F(UpdateCheck, FirstChunkLostWithoutAnAnswerIsAFailureNeverTheNotice) {
    Announce();
    Choose(SampleFile42());
    sim_inject_fault(0, kFirmwareWrite, SIM_FAULT_NO_ANSWER, 0, 1);

    ClickUpdate(shell, 3000);

    EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 2u);
    std::vector<uint8_t> flash = StoredFlash();
    ASSERT_EQ(flash.size(), 64u);
    EXPECT_NE(std::vector<uint8_t>(flash.begin(), flash.begin() + 32), CountingData());
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_BOOT);
    ExpectNotStarted("The controller reported \"QOR-ZUMEK-BOOT\", application is not loaded");
    // The gauge stayed full and the status said what went on until the
    // check ended; then the update's end hid it and said so.
    EXPECT_EQ(shell.progressHides, 1);
    ASSERT_GE(shell.statuses.size(), 2u);
    EXPECT_EQ(shell.statuses[shell.statuses.size() - 2], kChecking);
    EXPECT_EQ(shell.statuses.back(), "The firmware update failed");
}

TEST_F(UpdateCheck, ControllerBackWithAnotherVersionIsAFailureAtOnce) {
    Announce();
    Choose(SampleFile42());  // version 1.23
    sim_start_other_version(0, 124);
    const uint32_t start = TickCount();

    ClickUpdate(shell);

    ExpectNotStarted("The controller reported \"QOR-ZUMEK-APPL\", application version 1.24");
    // The application it runs was announced in the log, and the check did not
    // wait out its bound for it.
    const auto banner = std::find(shell.log.rbegin(), shell.log.rend(),
                                  "******** Controller is connected *************");
    ASSERT_NE(banner, shell.log.rend());
    const std::size_t at = static_cast<std::size_t>(shell.log.rend() - banner) - 1;
    ASSERT_GT(shell.log.size(), at + 4);
    EXPECT_EQ(shell.log[at + 1], "Controller          \"QOR-ZUMEK-APPL\"");
    EXPECT_EQ(shell.log[at + 4], "Application version 1.24");
    EXPECT_LT(static_cast<uint32_t>(TickCount() - start), kFirmwareCheckBoundMs);
}

TEST_F(UpdateCheck, ControllerThatNeverReturnsIsAFailureAfterTenSeconds) {
    shell.realTime = false;
    clockPumpedMs = &shell.pumpedMs;
    SetTickSource(PumpedTickCount);
    Announce();
    Choose(SampleFile42());
    uint64_t checkStartMs = 0;
    shell.onPumpWait = [&](uint32_t) {
        if (checkStartMs == 0 && shell.status == kChecking) {
            checkStartMs = shell.pumpedMs;
            sim_set_plugged(0, 0);  // gone after the last chunk
        }
    };

    ClickUpdate(shell);

    EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 2u);
    ExpectNotStarted("The controller did not answer after the firmware was written");
    ASSERT_NE(checkStartMs, 0u);
    EXPECT_GE(shell.pumpedMs - checkStartMs, kFirmwareCheckBoundMs);
    EXPECT_LT(shell.pumpedMs - checkStartMs, kFirmwareCheckBoundMs + 200);
    // The monitor polled meanwhile (and found nobody), without a word in the
    // status line: the check's stood until the update's end said it failed.
    ASSERT_GE(shell.statuses.size(), 2u);
    EXPECT_EQ(shell.statuses[shell.statuses.size() - 2], kChecking);
    EXPECT_EQ(shell.statuses.back(), "The firmware update failed");
    EXPECT_FALSE(IsConnected());
}

TEST_F(UpdateCheck, TextsFollowALanguageSwitchDuringTheCheck) {
    Announce();
    Choose(SampleFile42());
    bool switched = false;
    shell.onPumpWait = [&](uint32_t) {
        if (!switched && shell.status == kChecking) {
            switched = true;
            // What the window's switch does: language, and the connection ended.
            SetLanguageIndex(kLanguageRussian);
            SetConnected(false);
        }
    };

    ClickUpdate(shell);

    ASSERT_TRUE(switched);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(shell.statuses.back(), "Проверка новой прошивки…");
    ASSERT_EQ(shell.notices.size(), 1u);
    EXPECT_EQ(shell.notices[0].text, "Устройство обновлено до версии 1.23");
    // The update's record stays; the controller is announced below it in the
    // new language.
    EXPECT_EQ(shell.log.front(), "******************* Device *******************");
    EXPECT_NE(
        std::find(shell.log.begin(), shell.log.end(), "********** Контроллер подключен *********"),
        shell.log.end());
    EXPECT_EQ(shell.log.back(), "Контроллер запустил прошивку версии 1.23");
}

TEST_F(Update, NameLikeTheSignatureIsNotTheApplication) {
    for (const char* name : {"QOR-ZUMEK-APPLX", "qor-zumek-appl", "QOR-ZUMEK-APP"}) {
        const sim_device_info info = SimInfo(0, name);
        sim_set_device_info(0, SIM_MODE_BOOT, &info);
        sim_set_mode(0, SIM_MODE_BOOT);  // the last round started its application
        ResetLinkState();
        sim_trace_clear();
        shell.notices.clear();
        Choose(SampleFile42());
        ClickUpdate(shell);
        EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 2u) << name;
        EXPECT_EQ(shell.notices.size(), 1u) << name;
    }
    EXPECT_TRUE(shell.boxes.empty());
}

struct Refusal {
    const char* name;
    std::function<std::string(Update&, const ScratchFolder&)> prepare;  // returns the chosen path
    const char* box;
};

class UpdateRefusal : public Update, public testing::WithParamInterface<Refusal> {};

TEST_P(UpdateRefusal, ShowsItsOneBoxAndWritesNothing) {
    Announce();
    sim_trace_clear();
    const Refusal& refusal = GetParam();
    shell.chosenFile = refusal.prepare(*this, folder);

    ClickUpdate(shell);

    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].kind, BoxKind::kError);
    EXPECT_EQ(shell.boxes[0].text, refusal.box);
    EXPECT_TRUE(SentRequests(kFirmwareWrite).empty());
    EXPECT_TRUE(shell.progressStarts.empty());
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_FALSE(OperationRunning());
    // A controller that did not answer: the buttons wait for the monitor.
    if (Connection().readAwaited) {
        EXPECT_FALSE(shell.buttonsEnabled);
        PollController();
    }
    EXPECT_EQ(shell.buttonsEnabled, IsConnected());
}

std::function<std::string(Update&, const ScratchFolder&)> File(std::vector<uint8_t> bytes) {
    return [bytes](Update&, const ScratchFolder& folder) { return folder.Write("fw.LDR", bytes); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRefusal,
    testing::Values(
        Refusal{"WrongProduct", File(MakeLdr({.productCode = 9}, CountingData())),
                "This update is not for this device"},
        Refusal{"BothCodesWrong", File(MakeLdr({.productCode = 9, .typeCode = 9}, CountingData())),
                "This update is not for this device"},
        Refusal{"WrongType", File(MakeLdr({.typeCode = 9}, CountingData())),
                "This update is not for this type of device"},
        Refusal{"OtherSerial", File(MakeLdr({.serialNumber = 7}, CountingData())),
                "No update for this serial number"},
        Refusal{"BadCrc", File([] {
                    std::vector<uint8_t> file = SampleFile42();
                    file[20] ^= 0x40;
                    return file;
                }()),
                "Error in file \"fw.LDR\""},
        Refusal{"Size8193", File(MakeLdr({}, std::vector<uint8_t>(8183, 1))),
                "Error file size \"fw.LDR\""},
        Refusal{"HeaderAndCrcOnly", File(MakeLdr({}, {})), "Error file size \"fw.LDR\""},
        Refusal{"FiveBytes", File({1, 2, 3, 4, 5}), "Error file size \"fw.LDR\""},
        Refusal{"Missing",
                [](Update&, const ScratchFolder& folder) {
                    return (folder.Path() / "missing.LDR").string();
                },
                "Error opening file \"missing.LDR\""},
        Refusal{"NoController",
                [](Update&, const ScratchFolder& folder) {
                    sim_set_bridge_count(0);
                    return folder.Write("fw.LDR", SampleFile42());
                },
                "Error reading the device configuration\nController is disconnected"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(Update, UnreadableDeviceConfigurationOpensNoDialog) {
    sim_inject_fault(0, kReadInfo, SIM_FAULT_STATUS_FD, 0, -1);
    Choose(SampleFile42());
    ClickUpdate(shell);
    EXPECT_EQ(shell.chooserCalls, 0);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, "Error reading the device configuration\nFailed result");
    EXPECT_EQ(shell.log, (std::vector<std::string>{
                             "The update was not carried out, nothing was written: Error reading "
                             "the device configuration: Failed result"}));
}

struct VersionCase {
    unsigned short device;
    unsigned short file;
    const char* question;  // nullptr: none asked
};

class UpdateVersion : public Update, public testing::WithParamInterface<VersionCase> {};

TEST_P(UpdateVersion, SameOrOlderAsksAndNoStops) {
    const VersionCase& c = GetParam();
    SetBootInfo(c.device);
    Announce();
    sim_trace_clear();
    Choose(MakeLdr({.appVersion = c.file}, CountingData()));

    ClickUpdate(shell);  // every question is answered No

    if (c.question != nullptr) {
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].kind, BoxKind::kWarning);
        EXPECT_EQ(shell.boxes[0].text, c.question);
        EXPECT_TRUE(SentRequests(kFirmwareWrite).empty());
        EXPECT_TRUE(shell.progressStarts.empty());
        EXPECT_TRUE(shell.notices.empty());
        // The update's header stands in the log: its last line says so.
        ASSERT_FALSE(shell.log.empty());
        EXPECT_EQ(shell.log.back(), "The update was cancelled: nothing was written");
    } else {
        EXPECT_TRUE(shell.boxes.empty());
        EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 2u);
        EXPECT_EQ(shell.notices.size(), 1u);
    }
}

const char* const kSame = "Are you trying to download the same version as in the device\nContinue?";
const char* const kOlder = "Are you trying to download an older version than the device\nContinue?";

INSTANTIATE_TEST_SUITE_P(Cases, UpdateVersion,
                         testing::Values(VersionCase{123, 123, kSame},
                                         VersionCase{124, 123, kOlder},
                                         VersionCase{122, 123, nullptr}, VersionCase{0, 1, nullptr},
                                         VersionCase{0, 0, kSame}, VersionCase{65535, 1, kOlder},
                                         VersionCase{1, 65535, nullptr}));

// A change a front end allows beforehand (the command line's
// --allow-reinstall, --allow-older) is written without a question; the
// other one is still asked about.
TEST_F(Update, AnAllowedVersionChangeIsNotAskedAbout) {
    struct Case {
        unsigned short device;
        VersionConsent consent;
        bool asked;
    };
    const Case cases[] = {
        {123, {.same = true}, false},
        {123, {.older = true}, true},
        {124, {.older = true}, false},
        {124, {.same = true}, true},
        {122, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        SetBootInfo(c.device);
        sim_set_mode(0, SIM_MODE_BOOT);
        DeviceInfo info{};
        ASSERT_EQ(ReadDeviceInfo(info), LinkResult::kOk);
        Choose(MakeLdr({.appVersion = 123}, CountingData()));
        const FirmwareLoad load = LoadFirmwareFile(shell.chosenFile);
        shell.boxes.clear();
        sim_trace_clear();

        const UpdateResult result = WriteAndShow(info, load.image, kFirmwareCheckBoundMs,
                                                 ControllerWatch::kOwnPolls, c.consent);

        EXPECT_EQ(result.end, c.asked ? UpdateEnd::kDeclined : UpdateEnd::kUpdated);
        EXPECT_EQ(SentRequests(kFirmwareWrite).empty(), c.asked);
        const bool questionShown =
            !shell.boxes.empty() && shell.boxes.front().kind == BoxKind::kWarning;
        EXPECT_EQ(questionShown, c.asked);
    }
}

TEST_F(Update, YesGoesOnAndTextsFollowALanguageSwitchDuringTheUpdate) {
    SetBootInfo(123);
    Announce();
    Choose(SampleFile42());
    shell.boxAnswers = {BoxAnswer::kYes};
    // The user switches to Russian while the question is up.
    shell.onBox = [](const RecordedBox&) { SetLanguageIndex(kLanguageRussian); };

    ClickUpdate(shell);

    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, kSame);
    ASSERT_EQ(shell.progressStarts.size(), 1u);
    EXPECT_EQ(shell.progressStarts[0].second, "Обновление программного обеспечения");
    ASSERT_EQ(shell.notices.size(), 1u);
    EXPECT_EQ(shell.notices[0].text, "Устройство обновлено до версии 1.23");
}

TEST_F(Update, CancelledDialogEndsQuietly) {
    Announce();
    sim_trace_clear();
    shell.chosenFile.clear();
    ClickUpdate(shell);
    EXPECT_EQ(shell.chooserCalls, 1);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(shell.log, kDeviceLinesBoot);
    EXPECT_TRUE(SentRequests(kFirmwareWrite).empty());
    EXPECT_TRUE(shell.progressStarts.empty());
    EXPECT_TRUE(shell.buttonsEnabled);
}

struct ChunkFault {
    int fault;
    const char* text;
};

TEST_F(Update, ChunkRefusedHalfwayEndsWithItsResultText) {
    for (const ChunkFault& c : {ChunkFault{SIM_FAULT_STATUS_FE, "Error in parameters"},
                                ChunkFault{SIM_FAULT_STATUS_FD, "Failed result"}}) {
        sim_reset();
        ResetLinkState();
        shell.boxes.clear();
        shell.notices.clear();
        shell.progressSteps.clear();
        // 200 data bytes: 232 bytes in 8 chunks; the fourth is refused.
        Choose(MakeLdr({}, Pattern(200)));
        sim_inject_fault(0, kFirmwareWrite, c.fault, 3, 1);

        ClickUpdate(shell);

        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].text, std::string("Failed to update the firmware\n") + c.text);
        EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 4u);
        EXPECT_EQ(shell.progressSteps, (std::vector<int32_t>{32, 32, 32}));
        EXPECT_TRUE(shell.notices.empty());
        const std::vector<uint8_t> data = Pattern(200);
        EXPECT_EQ(StoredFlash(), std::vector<uint8_t>(data.begin(), data.begin() + 96));
    }
}

TEST_F(Update, UnpluggedAfterTheTenthChunkIsNeverASuccess) {
    Announce();
    // 400 data bytes: 14 chunks.
    Choose(MakeLdr({}, Pattern(400)));
    sim_unplug_after_chunks(0, 10);

    ClickUpdate(shell);

    ASSERT_EQ(shell.boxes.size(), 1u);
    const std::string prefix = "Failed to update the firmware\n";
    ASSERT_EQ(shell.boxes[0].text.rfind(prefix, 0), 0u);
    const std::string reason = shell.boxes[0].text.substr(prefix.size());
    EXPECT_TRUE(reason == LinkResultText(LinkResult::kCommError) ||
                reason == LinkResultText(LinkResult::kDisconnected))
        << reason;
    EXPECT_TRUE(shell.notices.empty());
    // Ten chunks stored; the answer to the tenth may already be lost.
    EXPECT_LE(shell.progressSteps.size(), 10u);
    EXPECT_EQ(StoredFlash().size(), 320u);
}

// The update of the chosen file with `watch`, as a front end runs it.
UpdateResult WriteChosenFile(const std::string& path, ControllerWatch watch) {
    DeviceInfo info{};
    if (ReadDeviceInfo(info) != LinkResult::kOk) {
        return {UpdateEnd::kNothingToWrite};
    }
    const FirmwareLoad load = LoadFirmwareFile(path);
    if (load.refusal != FileRefusal::kNone) {
        return {UpdateEnd::kNothingToWrite};
    }
    BeginOperation();
    const UpdateResult result = WriteAndShow(info, load.image, kFirmwareCheckBoundMs, watch);
    EndOperation();
    return result;
}

// A request the controller received: its command byte and when (ms).
struct TimedRequest {
    uint8_t command = 0;
    unsigned timeMs = 0;
};

std::vector<TimedRequest> SentInOrder() {
    std::vector<TimedRequest> sent;
    for (int i = 0; i < sim_trace_count(); ++i) {
        sim_trace_entry entry{};
        if (sim_trace_get(i, &entry) && entry.direction == SIM_TRACE_SENT) {
            sent.push_back({entry.report[1], entry.time_ms});
        }
    }
    return sent;
}

// The update's own polls, with no monitor running at all: the restarted boot
// loader and the new application are each read as soon as they answer, where
// the monitor would first sit out its 2 s hold-off after the last command.
TEST_F(Update, OwnPollsReadARestartingControllerAsSoonAsItAnswers) {
    constexpr unsigned kHoldOffMs = 2000;
    RunApplication();
    sim_set_restart_ms(0, 300);
    Announce();
    shell.driveMonitor = false;
    Choose(SampleFile42());
    sim_trace_clear();

    const UpdateResult result = WriteChosenFile(shell.chosenFile, ControllerWatch::kOwnPolls);

    EXPECT_EQ(result.end, UpdateEnd::kUpdated);
    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_EQ(shell.notices.size(), 1u);
    EXPECT_EQ(shell.notices[0].text, "The device is updated to version 1.23");
    EXPECT_EQ(shell.monitorTicks, 0);

    // The device read, the refused first block, reads until the boot loader
    // answered, the image's two chunks, then reads until the application.
    const std::vector<TimedRequest> sent = SentInOrder();
    std::vector<std::size_t> writes;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].command == kFirmwareWrite) {
            writes.push_back(i);
        }
    }
    ASSERT_EQ(writes.size(), 3u);
    ASSERT_EQ(writes[1], writes[2] - 1);
    ASSERT_LT(writes[2] + 1, sent.size());
    for (std::size_t i = writes[0] + 1; i < sent.size(); ++i) {
        if (i != writes[1] && i != writes[2]) {
            EXPECT_EQ(sent[i].command, kReadInfo) << i;
        }
    }
    ASSERT_GT(writes[1], writes[0] + 1);
    // Read right after the refusal, and again right after the deadline of the
    // read the absent controller never answered.
    EXPECT_LT(sent[writes[0] + 1].timeMs - sent[writes[0]].timeMs, 200u);
    EXPECT_LT(sent[writes[1]].timeMs - sent[writes[0]].timeMs, kHoldOffMs);
    // Read right after the last chunk; the application was seen well before
    // the monitor would have polled at all.
    EXPECT_LT(sent[writes[2] + 1].timeMs - sent[writes[2]].timeMs, 200u);
    EXPECT_LT(sent.back().timeMs - sent[writes[2]].timeMs, kHoldOffMs);
    // The waits between the polls are short: far less time waited than one hold-off.
    EXPECT_LT(shell.pumpedMs, kHoldOffMs);
}

// A chunk whose answer was lost or damaged is forgiven, yet may be missing:
// a boot loader that does not check its image starts it all the same and
// reports the file's version, and the update ends incomplete (its box, never
// the notice), whether it was the first chunk or another. (A lost answer
// past offset 0 echoes no offset: that write fails outright.)
TEST_F(Update, AForgivenChunkMakesTheUpdateIncompleteThoughTheVersionRuns) {
    struct Case {
        int fault;
        int skip;  // firmware writes that pass before the faulty one
        uint16_t offset;
        LinkResult failure;  // what was forgiven
        bool stored;         // the controller stored the chunk
    };
    for (const Case& c : {Case{SIM_FAULT_NO_ANSWER, 0, 0, LinkResult::kTimeout, false},
                          Case{SIM_FAULT_BAD_CHECKSUM, 1, 32, LinkResult::kCommError, true}}) {
        SCOPED_TRACE(c.offset);
        ResetLinkState();
        ResetDeviceState();
        sim_reset();
        shell.boxes.clear();
        shell.notices.clear();
        sim_set_boot_checks_image(0, 0);
        sim_set_unmarked_app_version(0, 123);  // the lost chunk may hold the version's mark
        Announce();
        Choose(SampleFile42());
        sim_inject_fault(0, kFirmwareWrite, c.fault, c.skip, 1);

        const UpdateResult result = WriteChosenFile(shell.chosenFile, ControllerWatch::kOwnPolls);

        EXPECT_EQ(result.end, UpdateEnd::kIncomplete);
        EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
        const std::string text = "Written, but 1 chunks were not acknowledged (offsets " +
                                 std::to_string(c.offset) +
                                 "): the image may be incomplete; update again";
        EXPECT_EQ(result.message, text);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].kind, BoxKind::kError);
        EXPECT_EQ(shell.boxes[0].text, text);
        EXPECT_TRUE(shell.notices.empty());
        ASSERT_TRUE(result.record);
        EXPECT_EQ(std::string(OutcomeWord(*result.record)), "incomplete");
        EXPECT_EQ(result.record->resultText, text);
        ASSERT_EQ(result.record->forgivenWrites.size(), 1u);
        EXPECT_EQ(result.record->forgivenWrites[0].offset, c.offset);
        EXPECT_EQ(result.record->forgivenWrites[0].failure, c.failure);
        const std::vector<uint8_t> flash = StoredFlash();
        ASSERT_GE(flash.size(), c.offset + 32u);
        EXPECT_EQ(std::all_of(flash.begin() + c.offset, flash.begin() + c.offset + 32,
                              [](uint8_t byte) { return byte == 0; }),
                  !c.stored);
    }
}

// A failed first block makes the image go to a boot loader only: a controller
// seen again running its application (here it refused the block without
// restarting) gets nothing more, whichever way it was seen.
TEST_F(Update, ApplicationSeenAfterAFailedFirstBlockGetsNothingMore) {
    for (const ControllerWatch watch : {ControllerWatch::kMonitor, ControllerWatch::kOwnPolls}) {
        SCOPED_TRACE(watch == ControllerWatch::kMonitor ? "monitor" : "own polls");
        ResetLinkState();
        ResetDeviceState();
        sim_reset();
        shell.boxes.clear();
        shell.notices.clear();
        RunApplication();
        Announce();
        Choose(SampleFile42());
        sim_inject_fault(0, kFirmwareWrite, SIM_FAULT_STATUS_FD, 0, 1);
        sim_trace_clear();

        const UpdateResult result = WriteChosenFile(shell.chosenFile, watch);

        EXPECT_EQ(result.end, UpdateEnd::kLinkFailed);
        EXPECT_EQ(result.link, LinkResult::kFailedResult);
        EXPECT_TRUE(result.began);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].text,
                  "Failed to update the firmware\nThe controller came back running its "
                  "application, not its boot loader: the firmware was not sent");
        const std::vector<uint8_t> commands = SentCommandBytes();
        ASSERT_GE(commands.size(), 3u);
        EXPECT_EQ(commands[1], kFirmwareWrite);
        EXPECT_TRUE(std::all_of(commands.begin() + 2, commands.end(),
                                [](uint8_t command) { return command == kReadInfo; }));
        EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
        EXPECT_TRUE(StoredFlash().empty());
        EXPECT_TRUE(shell.notices.empty());
    }
}

// A bridge lost once a firmware write went out leaves the update begun (a
// failed update, not a missing controller); lost before, nothing began.
TEST_F(Update, BridgeLostSaysWhetherTheUpdateBegan) {
    struct Case {
        const char* name;
        bool afterFirstChunk;
        unsigned stored;
    };
    for (const Case& c : {Case{"after the first chunk to a boot loader", true, 32},
                          Case{"before the first write", false, 0}}) {
        SCOPED_TRACE(c.name);
        ResetLinkState();
        ResetDeviceState();
        sim_reset();
        shell.boxes.clear();
        Announce();
        Choose(SampleFile42());
        DeviceInfo info{};
        ASSERT_EQ(ReadDeviceInfo(info), LinkResult::kOk);
        const FirmwareLoad load = LoadFirmwareFile(shell.chosenFile);
        ASSERT_EQ(load.refusal, FileRefusal::kNone);
        if (c.afterFirstChunk) {
            sim_unplug_after_chunks(0, 1);
        } else {
            sim_set_plugged(0, 0);
            PollController();  // finds it gone, and closes it
        }

        const UpdateResult result =
            WriteAndShow(info, load.image, kFirmwareCheckBoundMs, ControllerWatch::kOwnPolls);

        EXPECT_EQ(result.end, UpdateEnd::kLinkFailed);
        EXPECT_EQ(result.link, LinkResult::kDisconnected);
        EXPECT_EQ(result.began, c.afterFirstChunk);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].text, "Failed to update the firmware\nController is disconnected");
        EXPECT_EQ(StoredFlash().size(), c.stored);
    }
}

TEST_F(Update, PathThatLooksLikeAFormatShowsAsItIs) {
    Announce();
    Choose(SampleFile42(), "100%s/fw%s%n.LDR");
    ClickUpdate(shell);
    EXPECT_TRUE(shell.boxes.empty());
    const std::string fileLine = "The update file           \"fw%s%n.LDR\"";
    EXPECT_NE(std::find(shell.everyLine.begin(), shell.everyLine.end(), fileLine),
              shell.everyLine.end());
    EXPECT_EQ(shell.notices.size(), 1u);
    EXPECT_EQ(ReadStoredFirmwarePath(), shell.chosenFile);
}

TEST_F(Update, PathThatCannotBeStoredDoesNotStopTheUpdate) {
    SetSettingsFilePath((folder.Path() / "no such folder" / "touchflash.ini").string());
    Announce();
    Choose(SampleFile42());
    ClickUpdate(shell);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 2u);
    EXPECT_EQ(shell.notices.size(), 1u);
    EXPECT_TRUE(shell.buttonsEnabled);
}

using Reset = DeviceSimTest;

TEST_F(Reset, SuccessSaysTheControllerRestartsAndGatesTheButtonsAround) {
    Announce();
    sim_trace_clear();
    std::vector<std::string> logBefore = shell.log;
    shell.buttonHistory.clear();

    RunDeviceReset();

    EXPECT_TRUE(shell.boxes.empty());
    logBefore.push_back("The controller is restarting…");
    EXPECT_EQ(shell.log, logBefore);
    EXPECT_EQ(shell.status, "The controller is restarting…");
    const std::vector<SentRequest> resets = SentRequests(0x83);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].offset, 0);
    EXPECT_TRUE(resets[0].data.empty());
    // A click could only fail while the controller restarts: both buttons
    // wait for the monitor's next poll, which finds it again or lost.
    EXPECT_EQ(shell.buttonHistory, (std::vector<bool>{false, false}));
    EXPECT_EQ(Connection().holdOff, 10);
    PollController();
    EXPECT_TRUE(shell.buttonsEnabled);
    RunDeviceReset();
    sim_set_plugged(0, 0);
    PollController();
    EXPECT_FALSE(shell.buttonsEnabled);
    EXPECT_FALSE(Connection().readAwaited);
}

TEST_F(Reset, FailureShowsItsBoxWithTheResultText) {
    struct Case {
        std::function<void()> prepare;
        const char* box;
    };
    const std::vector<Case> cases = {
        {[] { sim_inject_fault(0, 0x83, SIM_FAULT_STATUS_FE, 0, 1); },
         "Failed to reset the device\nError in parameters"},
        {[] { sim_inject_fault(0, 0x83, SIM_FAULT_NO_ANSWER, 0, 1); },
         "Failed to reset the device\nOut of the timeout response"},
        {[] {
             sim_set_bridge_count(0);
             ResetLinkState();  // the bridge is searched anew
         },
         "Failed to reset the device\nController is disconnected"},
    };
    for (const Case& c : cases) {
        sim_reset();
        ResetLinkState();
        ResetDeviceState();
        Announce();
        shell.boxes.clear();
        c.prepare();
        RunDeviceReset();
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].kind, BoxKind::kError);
        EXPECT_EQ(shell.boxes[0].text, c.box);
        // After the box the buttons follow the connection again.
        EXPECT_TRUE(shell.buttonsEnabled);
        EXPECT_FALSE(OperationRunning());
    }
}

// The update acts on the controller it checked the file against. While the
// chooser is up the monitor goes on: the controller behind the bridge may be
// swapped, or the bridge lost with another one plugged in.
class UpdateOnItsBridge : public Update {
  protected:
    void SetUp() override {
        Update::SetUp();
        sim_set_bridge_count(2);
        sim_set_restart_ms(1, 50);
        sim_set_idle_start_ms(1, 300);
    }
    // Bridge `bridge`'s controller, in its boot loader and its application.
    static void SetController(int bridge, unsigned serial, uint8_t product) {
        for (const int mode : {SIM_MODE_BOOT, SIM_MODE_APP}) {
            sim_device_info info{};
            sim_get_device_info(bridge, mode, &info);
            info.serial_number = serial;
            info.product_code = product;
            sim_set_device_info(bridge, mode, &info);
        }
    }
    static std::size_t WritesTo(int bridge) {
        const std::vector<SentRequest> writes = SentRequests(kFirmwareWrite);
        return static_cast<std::size_t>(
            std::count_if(writes.begin(), writes.end(),
                          [bridge](const SentRequest& write) { return write.bridge == bridge; }));
    }
};

TEST_F(UpdateOnItsBridge, AControllerSwappedWhileTheFileIsChosenIsCheckedAsItIsThen) {
    Announce();
    Choose(SampleFile42());  // product 1
    sim_trace_clear();
    shell.onChooser = [this] {
        SetController(0, 4242, 9);
        shell.Pump(3000);
    };

    ClickUpdate(shell);

    EXPECT_EQ(WritesTo(0), 0u);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, "This update is not for this device");
    EXPECT_TRUE(shell.notices.empty());
}

TEST_F(UpdateOnItsBridge, ABridgeLostWhileTheFileIsChosenIsNotExchangedForAnother) {
    Announce();
    Choose(SampleFile42());  // the other bridge's controller would take it too
    sim_trace_clear();
    shell.onChooser = [this] {
        sim_set_plugged(0, 0);
        shell.Pump(3000);
    };

    const std::optional<UpdateRecord> record = ClickUpdate(shell).record;

    EXPECT_EQ(WritesTo(1), 0u);
    EXPECT_FALSE(record.has_value());
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text,
              "Error reading the device configuration\nController is disconnected");
    EXPECT_TRUE(shell.notices.empty());
}

TEST_F(UpdateOnItsBridge, TheCheckCountsOnlyTheControllerWritten) {
    // The other bridge's controller already runs the file's version.
    SetController(1, 7777, 1);
    sim_set_mode(1, SIM_MODE_APP);
    Announce();
    Choose(SampleFile42());
    sim_device_info running{};
    sim_get_device_info(1, SIM_MODE_APP, &running);
    running.app_version = 123;
    sim_set_device_info(1, SIM_MODE_APP, &running);
    // The bridge written to goes away once its image went out.
    shell.onPumpWait = [this](uint32_t) {
        if (shell.status == kChecking) {
            sim_set_plugged(0, 0);
        }
    };

    const std::optional<UpdateRecord> record = ClickUpdate(shell).record;

    EXPECT_EQ(WritesTo(1), 0u);
    EXPECT_TRUE(shell.notices.empty());
    ASSERT_EQ(shell.boxes.size(), 1u);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->result, LinkResult::kNotStarted);
    EXPECT_EQ(record->before.serialNumber, 1u);
    EXPECT_FALSE(record->after.has_value());
}

// The record is kept before the box that says how the update ended: a
// program killed while the box waits for the user has its record.
TEST_F(Update, TheRecordIsKeptBeforeTheBoxOrTheNotice) {
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed" : "updated");
        sim_reset();
        sim_set_restart_ms(0, 50);
        sim_set_idle_start_ms(0, 300);
        ResetDeviceState();
        shell.boxes.clear();
        shell.notices.clear();
        Announce();
        Choose(SampleFile42());
        if (fails) {
            sim_inject_fault(0, kFirmwareWrite, SIM_FAULT_STATUS_FE, 1, 1);  // the second chunk
        }
        std::size_t shownWhenKept = 99;
        int kept = 0;
        ClickUpdate(shell, kFirmwareCheckBoundMs,
                    RecordKeeper{.begin = {}, .progress = {}, .end = [&](const UpdateRecord&) {
                                     ++kept;
                                     shownWhenKept = shell.boxes.size() + shell.notices.size();
                                 }});
        EXPECT_EQ(kept, 1);
        EXPECT_EQ(shownWhenKept, 0u);
        EXPECT_EQ(shell.boxes.size() + shell.notices.size(), 1u);
    }
}

// A stop asked for before the first block (the window closing while the
// file is chosen) holds it back: nothing goes out, and no restart of the
// controller is waited for.
TEST_F(Update, AStopBeforeTheFirstBlockEndsAtOnce) {
    RunApplication();
    Announce();
    Choose(SampleFile42());
    sim_trace_clear();
    shell.onChooser = [] { RequestFirmwareStop(); };
    const uint64_t pumpedBefore = shell.pumpedMs;

    const std::optional<UpdateRecord> record = ClickUpdate(shell).record;
    ClearFirmwareStop();

    EXPECT_TRUE(SentRequests(kFirmwareWrite).empty());
    EXPECT_LT(shell.pumpedMs - pumpedBefore, 1000u);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text,
              "Failed to update the firmware\nFirmware writing stopped on request");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->result, LinkResult::kStopped);
    EXPECT_EQ(record->bytesWritten, 0u);
}

// A stop once a block went out, the first one to a running application or
// one in the middle of the image, leaves the controller in its boot loader
// without working firmware: the box says so.
TEST_F(Update, AStopAfterABlockSaysTheControllerMustBeUpdatedAgain) {
    struct Case {
        const char* name;
        bool application;
        bool midImage;  // else right after the first block
    };
    for (const Case& c : {Case{"after the first block", true, false},
                          Case{"in the middle of the image", false, true}}) {
        SCOPED_TRACE(c.name);
        ResetLinkState();
        ResetDeviceState();
        sim_reset();
        shell.boxes.clear();
        shell.notices.clear();
        if (c.application) {
            RunApplication();
        }
        Announce();
        Choose(MakeLdr({}, Pattern(320)));
        shell.onPumpWait = [&c](uint32_t) {
            if (!c.midImage && sim_get_mode(0) == SIM_MODE_BOOT) {
                RequestFirmwareStop();
            }
        };
        shell.onStep = [&c, this] {
            if (c.midImage && shell.progressSteps.size() == 4) {
                RequestFirmwareStop();
            }
        };

        const UpdateResult result = ClickUpdate(shell);
        ClearFirmwareStop();
        shell.onPumpWait = nullptr;
        shell.onStep = nullptr;

        EXPECT_EQ(result.link, LinkResult::kStopped);
        EXPECT_TRUE(result.began);
        EXPECT_EQ(sim_get_mode(0), SIM_MODE_BOOT);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].text,
                  "Failed to update the firmware\nFirmware writing stopped: the controller is in "
                  "its boot loader without working firmware; update it again");
        EXPECT_EQ(StoredFlash().size(), c.midImage ? 4u * 32u : 0u);
    }
}

// The window's preferred bridge plugged in while an update runs on another
// one (taken while the preferred one was away): the update stays on its own
// bridge, which it must still be able to open again.
TEST_F(UpdateOnItsBridge, APreferredBridgePluggedInMeanwhileLeavesTheUpdateOnItsOwn) {
    sim_set_bridge_serial(1, L"TF-0002");
    sim_set_plugged(1, 0);
    PreferBridge({"", "TF-0002"});
    RunApplication();
    Announce();
    Choose(SampleFile42());
    sim_trace_clear();
    shell.onChooser = [this] {
        sim_set_plugged(1, 1);
        shell.Pump(3000);
        // The first block's answer lost: the bridge is opened anew.
        sim_inject_fault(0, kFirmwareWrite, SIM_FAULT_POLL_FAILS, 0, 1);
    };

    ClickUpdate(shell);
    PreferBridge({});

    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_EQ(shell.notices.size(), 1u);
    EXPECT_EQ(shell.notices[0].text, "The device is updated to version 1.23");
    EXPECT_EQ(WritesTo(1), 0u);
}

}  // namespace
