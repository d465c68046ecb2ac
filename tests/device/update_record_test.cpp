// The record every update that began sending ends in, against the virtual
// controller: success, not confirmed, a lost link, a stop, a forgiven chunk,
// and none for a refused update.
#include "device/update_record.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "device/update.h"
#include "link/stop_request.h"
#include "tests/device/device_sim_fixture.h"
#include "tests/device/update_requests.h"

namespace {

constexpr uint8_t kFirmwareWrite = 0x82;
// SHA-256 of the 42-byte sample (version 1.23, product 1, type 2), as
// sha256sum gives it.
constexpr const char* kSampleSha256 =
    "4d36d6d85f8d95c8f47bf04144f19df7b8c8329b2742d8bb1516925ed2bd291a";
const std::regex kUtcTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

// The account of the process's user ID, whatever $USER says.
std::string UserOfTheProcess() {
    const passwd* account = getpwuid(getuid());
    return account != nullptr ? account->pw_name : std::to_string(getuid());
}

std::vector<uint8_t> Pattern(std::size_t size) {
    std::vector<uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<uint8_t>(i * 5 + 1);
    }
    return data;
}

class UpdateRecordTest : public DeviceSimTest {
  protected:
    void SetUp() override {
        DeviceSimTest::SetUp();
        sim_set_bridge_serial(0, L"TF-0042");
        const sim_device_info boot = SimInfo(0, "QOR-ZUMEK-BOOT", 4711);
        sim_set_device_info(0, SIM_MODE_BOOT, &boot);
        const sim_device_info app = SimInfo(120, "QOR-ZUMEK-APPL", 4711);
        sim_set_device_info(0, SIM_MODE_APP, &app);
    }
    void Choose(const std::vector<uint8_t>& file) {
        shell.chosenFile = folder.Write("fw.LDR", file);
        sim_set_unmarked_app_version(0, static_cast<unsigned short>(file[4] | (file[5] << 8)));
    }
    // The 20 ms pauses only count until the check; then time runs, so that
    // the controller can start what was written.
    void QuickUntilTheCheck() {
        shell.realTime = false;
        shell.onPumpWait = [this](uint32_t) {
            if (shell.status == "Checking the new firmware…") {
                shell.realTime = true;
            }
        };
    }
    UpdateRecord Run(uint32_t checkBoundMs = kFirmwareCheckBoundMs) {
        std::optional<UpdateRecord> record = ClickUpdate(shell, checkBoundMs).record;
        EXPECT_TRUE(record.has_value());
        return record.value_or(UpdateRecord{});
    }
};

TEST_F(UpdateRecordTest, SuccessFromTheBootLoaderNamesEverything) {
    Announce();
    Choose(SampleFile42());

    const UpdateRecord r = Run();

    EXPECT_TRUE(std::regex_match(r.started, kUtcTime)) << r.started;
    EXPECT_TRUE(std::regex_match(r.ended, kUtcTime)) << r.ended;
    EXPECT_LE(r.started, r.ended);
    EXPECT_FALSE(r.host.empty());
    EXPECT_FALSE(r.user.empty());
    EXPECT_EQ(r.programVersion, "1.02");
    EXPECT_EQ(r.bridge.path, "sim:0");
    EXPECT_EQ(r.bridge.serialNumber, "TF-0042");

    EXPECT_EQ(r.before.name, "QOR-ZUMEK-BOOT");
    EXPECT_EQ(r.before.serialNumber, 4711u);
    EXPECT_EQ(r.before.appVersion, 0);
    EXPECT_EQ(r.before.bootVersion, 100);
    EXPECT_FALSE(r.before.application);
    ASSERT_TRUE(r.after.has_value());
    EXPECT_EQ(r.after->name, "QOR-ZUMEK-APPL");
    EXPECT_EQ(r.after->appVersion, 123);
    EXPECT_TRUE(r.after->application);

    EXPECT_EQ(r.fileName, "fw.LDR");
    EXPECT_EQ(r.filePath, shell.chosenFile);
    EXPECT_TRUE(std::filesystem::path(r.filePath).is_absolute());
    EXPECT_EQ(r.fileSize, 42u);
    EXPECT_EQ(r.fileSha256, kSampleSha256);
    EXPECT_EQ(r.fileVersion, 123);
    EXPECT_EQ(r.productCode, 1);
    EXPECT_EQ(r.typeCode, 2);
    EXPECT_EQ(r.bytesWritten, 64u);  // the data, then the CRC's block
    EXPECT_TRUE(r.forgivenWrites.empty());
    EXPECT_EQ(r.result, LinkResult::kOk);
    EXPECT_EQ(r.resultText, "No errors");
    EXPECT_EQ(r.shownText, "The device is updated to version 1.23");
}

TEST_F(UpdateRecordTest, ApplicationBackWithAnotherVersionIsNotConfirmed) {
    sim_set_mode(0, SIM_MODE_APP);
    Announce();
    Choose(SampleFile42());
    sim_start_other_version(0, 124);

    const UpdateRecord r = Run();

    EXPECT_TRUE(r.before.application);
    EXPECT_EQ(r.before.appVersion, 120);
    ASSERT_TRUE(r.after.has_value());
    EXPECT_EQ(r.after->appVersion, 124);
    EXPECT_EQ(r.result, LinkResult::kNotStarted);
    EXPECT_EQ(r.resultText, "The controller did not start the new firmware");
    EXPECT_EQ(r.shownText,
              "Failed to update the firmware\nThe controller did not start the new firmware");
    EXPECT_EQ(OutcomeWord(r.result), std::string("not-confirmed"));
}

TEST_F(UpdateRecordTest, LinkLostHalfwayHasNoControllerAfterAndTheBytesStored) {
    Announce();
    QuickUntilTheCheck();
    Choose(MakeLdr({}, Pattern(400)));  // 14 chunks
    sim_unplug_after_chunks(0, 10);

    const UpdateRecord r = Run();

    EXPECT_EQ(OutcomeWord(r.result), std::string("link-failure"));
    EXPECT_FALSE(r.after.has_value());
    // The tenth chunk was stored, but its answer may be lost with the bridge.
    EXPECT_GE(r.bytesWritten, 9u * 32);
    EXPECT_LE(r.bytesWritten, 10u * 32);
    EXPECT_EQ(r.resultText, LinkResultTextFor(r.result, kLanguageEnglish));
    EXPECT_EQ(r.fileSize, 410u);
}

TEST_F(UpdateRecordTest, StopAfterFourChunksIsInterruptedWithTheirBytes) {
    Announce();
    Choose(MakeLdr({}, Pattern(400)));
    shell.realTime = false;
    shell.onPumpWait = [this](uint32_t) {
        if (shell.progressSteps.size() == 4) {
            RequestFirmwareStop();
        }
    };

    const UpdateRecord r = Run();

    EXPECT_EQ(r.result, LinkResult::kStopped);
    EXPECT_EQ(OutcomeWord(r.result), std::string("interrupted"));
    EXPECT_EQ(r.bytesWritten, 4u * 32);
    EXPECT_EQ(SentRequests(kFirmwareWrite).size(), 4u);
    EXPECT_FALSE(r.after.has_value());
}

// The boot loader stores the first chunk but its answer is lost: the rule
// forgives it, and both the log (with the exchange log on) and the record say so.
TEST_F(UpdateRecordTest, ForgivenFirstChunkIsInTheLogAndTheRecord) {
    shell.exchangeLogOn = true;
    // It goes on with the image after the answer's deadline.
    sim_set_idle_start_ms(0, 1500);
    Announce();
    QuickUntilTheCheck();
    Choose(SampleFile42());
    sim_inject_fault(0, kFirmwareWrite, SIM_FAULT_LOST_ANSWER, 0, 1);

    const UpdateRecord r = Run();

    EXPECT_EQ(r.result, LinkResult::kOk);
    ASSERT_EQ(r.forgivenWrites.size(), 1u);
    EXPECT_EQ(r.forgivenWrites[0].offset, 0);
    EXPECT_EQ(r.forgivenWrites[0].failure, LinkResult::kTimeout);
    EXPECT_EQ(r.bytesWritten, 64u);
    const std::string line =
        "The chunk at offset 0x0000 counts as written without an answer (Out of the timeout "
        "response)";
    EXPECT_EQ(std::count(shell.everyLine.begin(), shell.everyLine.end(), line), 1)
        << "log lines: " << shell.everyLine.size();
}

// A lost answer past offset 0 is no forgiven write: the update fails.
TEST_F(UpdateRecordTest, LostAnswerPastTheFirstChunkFailsAndIsNotForgiven) {
    Announce();
    QuickUntilTheCheck();
    Choose(MakeLdr({}, Pattern(100)));
    sim_inject_fault(0, kFirmwareWrite, SIM_FAULT_LOST_ANSWER, 1, 1);

    const UpdateRecord r = Run();

    EXPECT_EQ(r.result, LinkResult::kCommError);
    EXPECT_TRUE(r.forgivenWrites.empty());
    EXPECT_EQ(r.bytesWritten, 32u);
}

TEST_F(UpdateRecordTest, RefusedUpdateHasNoRecord) {
    Announce();
    LdrFields otherProduct;
    otherProduct.productCode = 9;
    Choose(MakeLdr(otherProduct, Pattern(40)));

    EXPECT_FALSE(ClickUpdate(shell).record.has_value());
    EXPECT_TRUE(SentRequests(kFirmwareWrite).empty());
}

// The keeper hears of the record as the update goes: begun (unfinished,
// before any firmware write went out), its bytes every few chunks, then
// ended with the same UUID and the code of its outcome.
TEST_F(UpdateRecordTest, KeeperGetsTheRecordBegunItsBytesAndItsEnd) {
    Announce();
    QuickUntilTheCheck();
    Choose(MakeLdr({}, Pattern(40 * 32 - 10)));  // 40 chunks and the CRC's
    std::vector<std::string> heard;
    UpdateRecord begun;
    std::vector<uint32_t> noted;
    RecordKeeper keeper;
    keeper.begin = [&](const UpdateRecord& r) {
        heard.push_back("begin");
        begun = r;
        EXPECT_TRUE(SentRequests(kFirmwareWrite).empty());
    };
    keeper.progress = [&](uint32_t bytes) {
        heard.push_back("progress");
        noted.push_back(bytes);
    };
    keeper.end = [&](const UpdateRecord&) { heard.push_back("end"); };

    const std::optional<UpdateRecord> ended =
        ClickUpdate(shell, kFirmwareCheckBoundMs, keeper).record;

    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(heard, (std::vector<std::string>{"begin", "progress", "progress", "end"}));
    EXPECT_FALSE(begun.finished);
    EXPECT_EQ(std::string(OutcomeWord(begun)), "unfinished");
    EXPECT_EQ(begun.bytesWritten, 0u);
    EXPECT_TRUE(std::regex_match(
        begun.uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                               "[0-9a-f]{12}")))
        << begun.uuid;
    EXPECT_EQ(noted, (std::vector<uint32_t>{16 * 32, 32 * 32}));
    EXPECT_EQ(ended->uuid, begun.uuid);
    EXPECT_TRUE(ended->finished);
    EXPECT_EQ(ended->code, 0);
    EXPECT_EQ(ended->user, UserOfTheProcess());
}

}  // namespace
