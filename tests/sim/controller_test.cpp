// The controller's answers as the host sees them through the hidapi functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "tests/sim/sim_host.h"

namespace {

using namespace simtest;
using std::chrono::milliseconds;

// Drives the simulated controller through the hidapi calls and compares its 38-byte answers with
// what the sim functions report about its mode, flash and trace. The fixture resets the simulator,
// shortens its timings and opens "sim:0"; the tests then send requests through Run or WriteStatus,
// which both end in RunExchange. Simulator state lives outside the fixture, so a test has to make
// its settings before the request they should affect. The mode also changes with time, so tests
// sleep past the restart or idle time before they look at it.
constexpr unsigned kRestartMs = 20;
// After this much quiet following a write, the boot loader starts what it holds. Tests that expect
// the start wait 20 ms longer, 60 ms in all.
constexpr unsigned kIdleStartMs = 40;

class SimController : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_reset();
        sim_set_restart_ms(0, kRestartMs);
        sim_set_idle_start_ms(0, kIdleStartMs);
        device_ = hid_open_path("sim:0");
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when the ASSERT in SetUp has failed, so the handle can
        // still be null here.
        if (device_ != nullptr) {
            hid_close(device_);
        }
    }

    static void Wait(unsigned ms) { std::this_thread::sleep_for(milliseconds(ms)); }

    Exchange Run(const Report& request, milliseconds deadline = milliseconds(1000)) {
        return RunExchange(device_, request, deadline);
    }

    // A write answered by a status; checks the offset echo.
    unsigned char WriteStatus(unsigned char commandByte, unsigned offset,
                              const std::vector<unsigned char>& data = {}) {
        const Exchange exchange = Run(Request(commandByte, offset, data));
        EXPECT_EQ(exchange.sent, 38);
        // A poll without an answer also returns 38, so this alone does not prove that an answer
        // came; the checks below and the returned byte do.
        EXPECT_EQ(exchange.polled, 38);
        EXPECT_EQ(Offset(exchange.answer), offset);
        EXPECT_EQ(exchange.answer[37], Checksum(exchange.answer));
        // For a write or a reset, byte 1 carries the status: 0xFF for done, 0xFE for refused, 0xFD
        // for a firmware block refused by the running application.
        return exchange.answer[1];
    }

    hid_device* device_ = nullptr;
};

// Values wrap modulo 256 through the cast. Bytes(0x10, 24) gives 0x10 to 0x27.
std::vector<unsigned char> Bytes(unsigned first, unsigned count) {
    std::vector<unsigned char> bytes;
    for (unsigned i = 0; i < count; ++i) {
        bytes.push_back(static_cast<unsigned char>(first + i));
    }
    return bytes;
}

TEST(SimHostChecksum, MatchesTheWorkedExamples) {
    // Only byte 1 is set, so the checksum is that 1 carried through 36 steps: seven doublings
    // reach 0x80, the eighth folds it to 0x21, and the last step leaves 0x67.
    EXPECT_EQ(Request(0x01, 0)[37], 0x67);
    EXPECT_EQ(Request(0x83, 0)[37], 0xBC);
    EXPECT_EQ(Request(0x82, 0x1234, {1, 2, 3})[37], 0xF5);
}

TEST_F(SimController, ReadCommandOneAnswersTheDeviceInformationOnce) {
    sim_device_info info{};
    info.app_version = 0x1234;
    info.serial_number = 0x01020304;
    info.boot_version = 356;
    info.product_code = 7;
    info.type_code = 9;
    // strcpy also writes a terminating zero, which has no place in the answer: the name fills
    // bytes 15 to 36 and byte 37 is the checksum.
    std::strcpy(info.name, "ABCDEFGHIJKLMNOPQRSTUV");  // all 22 places
    sim_set_device_info(0, SIM_MODE_BOOT, &info);

    const Exchange exchange = Run(Request(0x01, 0x0102));
    ASSERT_EQ(exchange.polled, 38);
    const Report& answer = exchange.answer;
    EXPECT_EQ(answer[0], 1);
    EXPECT_EQ(answer[1], 0x81);
    EXPECT_EQ(Offset(answer), 0x0102u);
    // The payload is 10 bytes of numbers and 22 of name. The numbers go low byte first, so boot
    // version 356 (0x0164) appears as 0x64, 0x01.
    EXPECT_EQ(answer[4], 32);
    const std::vector<unsigned char> expected = {0x34, 0x12, 0x04, 0x03, 0x02,
                                                 0x01, 0x64, 0x01, 7,    9};
    EXPECT_EQ(std::vector<unsigned char>(answer.begin() + 5, answer.begin() + 15), expected);
    EXPECT_EQ(std::string(answer.begin() + 15, answer.begin() + 37), "ABCDEFGHIJKLMNOPQRSTUV");
    EXPECT_EQ(answer[37], Checksum(answer));

    // Read once, the answer is gone: further polls are empty until the next request.
    Report poll{};
    poll[0] = 1;
    // An empty poll still returns the full 38 bytes. Only byte 1 staying zero tells it from an
    // answer, which is what RunExchange relies on.
    EXPECT_EQ(hid_get_feature_report(device_, poll.data(), poll.size()), 38);
    Report empty{};
    empty[0] = 1;
    EXPECT_EQ(poll, empty);
}

TEST_F(SimController, BootLoaderStoresChunksAndThenStartsTheWrittenApplication) {
    // Marked: version 1.23, 34 data bytes (then the two CRC bytes).
    std::vector<unsigned char> first = {'T', 'F', 'A', 'P', 0x7B, 0x00, 34, 0};
    // With the 8 bytes of the mark this fills one 32-byte chunk. The next write adds 4 bytes,
    // making 36: the 34 data bytes and the CRC.
    const std::vector<unsigned char> rest = Bytes(0x10, 24);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(WriteStatus(0x82, 0, first), 0xFF);
    EXPECT_EQ(WriteStatus(0x82, 32, {0xA1, 0xA2, 0xA3, 0xA4}), 0xFF);

    std::array<unsigned char, 64> flash{};
    // The return value is the number of bytes stored, not the size of the buffer passed in.
    ASSERT_EQ(sim_get_flash(0, flash.data(), flash.size()), 36u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), flash.begin()));
    EXPECT_EQ(flash[32], 0xA1);
    EXPECT_EQ(flash[35], 0xA4);
    EXPECT_EQ(sim_flash_app_version(0), 123);
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_BOOT);  // writes just stopped

    Wait(kIdleStartMs + 20);
    const Exchange exchange = Run(Request(0x01, 0));
    ASSERT_EQ(exchange.answer[1], 0x81);
    EXPECT_EQ(exchange.answer[5] | (exchange.answer[6] << 8), 123);
    // Comparing as a C string works because this name is shorter than its 22 places, so a zero
    // follows it.
    EXPECT_STREQ(reinterpret_cast<const char*>(&exchange.answer[15]), "QOR-ZUMEK-APPL");
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
    EXPECT_EQ(DeviceInfo(SIM_MODE_APP).app_version, 123);
}

TEST_F(SimController, UnmarkedFlashRunsTheFallbackVersion) {
    sim_set_unmarked_app_version(0, 0x0202);
    // The block begins with 0, 1, 2, 3 instead of "TFAP", so it carries no version of its own and
    // the one set above is reported.
    EXPECT_EQ(WriteStatus(0x82, 0, Bytes(0, 32)), 0xFF);
    EXPECT_EQ(sim_flash_app_version(0), 0x0202);
    Wait(kIdleStartMs + 20);
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
    EXPECT_EQ(DeviceInfo(SIM_MODE_APP).app_version, 0x0202);
}

// Which images the boot loader starts: every block since the write at
// offset 0 (for a marked image: up to its CRC) must have arrived.
TEST_F(SimController, BootLoaderStartsOnlyAWholeImage) {
    // A marked image of 70 data bytes: blocks 0 to 2 hold the data and the CRC.
    std::vector<unsigned char> marked = {'T', 'F', 'A', 'P', 0x2C, 0x01, 70, 0};
    // The mark gives version 0x012C = 300 and 70 data bytes. With the CRC the image ends at byte
    // 72, inside the block at 64, so the block at 96 is not needed.
    marked.resize(32, 0x55);
    struct Case {
        const char* name;
        std::vector<unsigned> offsets;  // blocks written, in order
        bool starts;
    };
    // In the last case the second write at offset 0 begins a new image: the blocks at 64 and 96
    // from the first pass no longer count, and the one at 64 is missing.
    const Case cases[] = {
        {"whole", {0, 32, 64, 96}, true},
        {"the block after the CRC lost", {0, 32, 64}, true},
        {"a middle block lost", {0, 64, 96}, false},
        {"the block with the CRC lost", {0, 32, 96}, false},
        {"the first block lost", {32, 64, 96}, false},
        {"begun again at offset 0, then cut", {0, 32, 64, 96, 0, 32}, false},
    };
    // Checked at a reset, so that no pause between two writes starts anything.
    sim_set_idle_start_ms(0, 0);
    // The sleep of 30 ms outlasts the 20 ms restart; the mode read right after the reset's answer
    // would not yet show what was started.
    const auto resetAndWait = [this] {
        EXPECT_EQ(WriteStatus(0x83, 0), 0xFF);
        Wait(kRestartMs + 10);
    };
    for (const Case& c : cases) {
        // A case that starts its image leaves the controller in the application, which would
        // refuse the next first block, so each case goes back to the boot loader with empty flash.
        sim_set_mode(0, SIM_MODE_BOOT);
        sim_clear_flash(0);
        for (const unsigned offset : c.offsets) {
            EXPECT_EQ(WriteStatus(0x82, offset, offset == 0 ? marked : Bytes(offset, 32)), 0xFF);
        }
        resetAndWait();
        EXPECT_EQ(sim_get_mode(0), c.starts ? SIM_MODE_APP : SIM_MODE_BOOT) << c.name;
        if (c.starts) {
            EXPECT_EQ(DeviceInfo(SIM_MODE_APP).app_version, 300) << c.name;
        }
    }
    // An unmarked image is what arrived since offset 0: a gap keeps the boot loader.
    sim_set_mode(0, SIM_MODE_BOOT);
    sim_clear_flash(0);
    EXPECT_EQ(WriteStatus(0x82, 0, Bytes(0, 32)), 0xFF);
    // This leaves bytes 32 to 63 unwritten. Without a mark there is no stated length, so the gap
    // itself has to give the image away.
    EXPECT_EQ(WriteStatus(0x82, 64, Bytes(0, 32)), 0xFF);
    resetAndWait();
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_BOOT);
    // The boot loader forgot the broken image: the next whole one starts.
    EXPECT_EQ(WriteStatus(0x82, 0, Bytes(0, 32)), 0xFF);
    EXPECT_EQ(WriteStatus(0x82, 32, Bytes(0, 32)), 0xFF);
    resetAndWait();
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
}

TEST_F(SimController, StartOfAnotherVersionHitsTheNextStartOnly) {
    sim_set_unmarked_app_version(0, 0x0202);
    sim_start_other_version(0, 0x0303);
    // Both passes write the same bytes, so the differing versions can only come from the setting
    // above, which the first start uses up.
    for (const unsigned short expected : {0x0303, 0x0202}) {
        sim_set_mode(0, SIM_MODE_BOOT);
        EXPECT_EQ(WriteStatus(0x82, 0, Bytes(0, 32)), 0xFF);
        Wait(kIdleStartMs + 20);
        EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
        EXPECT_EQ(DeviceInfo(SIM_MODE_APP).app_version, expected);
    }
    // Cleared with the faults before it came into play.
    sim_start_other_version(0, 0x0303);
    sim_clear_faults();
    sim_set_mode(0, SIM_MODE_BOOT);
    EXPECT_EQ(WriteStatus(0x82, 0, Bytes(0, 32)), 0xFF);
    Wait(kIdleStartMs + 20);
    EXPECT_EQ(DeviceInfo(SIM_MODE_APP).app_version, 0x0202);
}

TEST_F(SimController, BootLoaderWithoutWritesStaysInItsBootLoader) {
    // One millisecond of idle time would start any stored data well within the wait of 10 ms, so
    // staying in the boot loader shows that the empty write did not count.
    sim_set_idle_start_ms(0, 1);
    EXPECT_EQ(WriteStatus(0x82, 0), 0xFF);  // an empty write stores nothing
    Wait(10);
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_BOOT);
    EXPECT_EQ(sim_get_flash(0, nullptr, 0), 0u);
}

TEST_F(SimController, ApplicationRefusesTheFirstBlockAndRestartsIntoItsBootLoader) {
    sim_set_mode(0, SIM_MODE_APP);
    EXPECT_EQ(WriteStatus(0x82, 0, Bytes(0, 32)), 0xFD);
    EXPECT_EQ(sim_get_flash(0, nullptr, 0), 0u);

    // Restarting: a request now is lost, even after the controller is back.
    const Exchange lost = Run(Request(0x01, 0), milliseconds(kRestartMs + 20));
    EXPECT_EQ(lost.sent, 38);
    EXPECT_TRUE(lost.timedOut);

    const Exchange back = Run(Request(0x01, 0));
    ASSERT_EQ(back.answer[1], 0x81);
    EXPECT_EQ(back.answer[5] | (back.answer[6] << 8), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(&back.answer[15]), "QOR-ZUMEK-BOOT");
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_BOOT);
    // The same block that the application refused is now accepted, so a host has to send it again
    // after the restart.
    EXPECT_EQ(WriteStatus(0x82, 0, Bytes(0, 32)), 0xFF);
    EXPECT_EQ(sim_get_flash(0, nullptr, 0), 32u);
}

TEST_F(SimController, ResetAnswersAndIsAbsentForTheRestartTime) {
    sim_set_mode(0, SIM_MODE_APP);
    EXPECT_EQ(WriteStatus(0x83, 0), 0xFF);
    // The 5 ms deadline ends well inside the 20 ms restart. The wait below then covers the rest
    // before the next request.
    EXPECT_TRUE(Run(Request(0x01, 0), milliseconds(5)).timedOut);
    Wait(kRestartMs + 10);
    EXPECT_EQ(Run(Request(0x01, 0)).answer[1], 0x81);
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
}

TEST_F(SimController, ResetOfABootLoaderHoldingWritesStartsThem) {
    sim_set_idle_start_ms(0, 0);  // never on its own
    std::vector<unsigned char> data = {'T', 'F', 'A', 'P', 0x2C, 0x01};
    // The bytes added are zeros, so the length field of the mark is 0 and this single block is
    // enough for a start.
    data.resize(32);
    EXPECT_EQ(WriteStatus(0x82, 0, data), 0xFF);
    // This is the usual idle time; still being in the boot loader afterwards shows that 0 turns
    // the idle start off.
    Wait(kIdleStartMs);
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_BOOT);
    EXPECT_EQ(WriteStatus(0x83, 0), 0xFF);
    Wait(kRestartMs + 10);
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
    EXPECT_EQ(DeviceInfo(SIM_MODE_APP).app_version, 300);
}

TEST_F(SimController, RefusesWhatItDoesNotKnow) {
    for (const unsigned char command : {0x02, 0x03, 0x05, 0x7F, 0x81, 0x84}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(WriteStatus(command, 8), 0xFE);
    }
    Report tooLong = Request(0x82, 0, Bytes(0, 32));
    tooLong[4] = 33;
    // The checksum is made right again after the length was changed, so the refusal is due to the
    // length of 33 and not to a damaged report.
    tooLong[37] = Checksum(tooLong);
    EXPECT_EQ(Run(tooLong).answer[1], 0xFE);
    // The offset still fits its two bytes; the end, 65530 + 8 = 65538, does not.
    EXPECT_EQ(WriteStatus(0x82, 65530, Bytes(0, 8)), 0xFE);  // past the end of the flash
    EXPECT_EQ(sim_get_flash(0, nullptr, 0), 0u);
}

TEST_F(SimController, AnswersAfterTheSetEmptyPollsAndTime) {
    // The second argument counts empty polls before the answer and the third is a delay in
    // milliseconds; each is tried with the other at 0.
    sim_set_answer_delay(0, 5, 0);
    Exchange exchange = Run(Request(0x01, 0));
    EXPECT_EQ(exchange.answer[1], 0x81);
    EXPECT_EQ(exchange.emptyPolls, 5);

    sim_set_answer_delay(0, 0, 30);
    const auto start = std::chrono::steady_clock::now();
    exchange = Run(Request(0x01, 0));
    EXPECT_EQ(exchange.answer[1], 0x81);
    // Only a lower bound is checked, since a busy machine can make the exchange longer but not
    // shorter.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(30));
}

TEST_F(SimController, TraceRecordsReportsBothWaysAndCountsEmptyPolls) {
    sim_set_answer_delay(0, 3, 0);
    sim_trace_clear();
    const Report request = Request(0x01, 0);
    Run(request);
    // The failed send makes RunExchange return before it polls, so this request adds one trace
    // entry, no answer and no empty polls.
    sim_inject_fault(0, 0x83, SIM_FAULT_SEND_FAILS, 0, 1);
    Run(Request(0x83, 0));

    ASSERT_EQ(sim_trace_count(), 3);
    sim_trace_entry entry{};
    ASSERT_EQ(sim_trace_get(0, &entry), 1);
    EXPECT_EQ(entry.direction, SIM_TRACE_SENT);
    EXPECT_EQ(entry.bridge, 0);
    EXPECT_EQ(entry.result, 38);
    EXPECT_TRUE(std::equal(request.begin(), request.end(), entry.report));
    const unsigned sentAt = entry.time_ms;
    ASSERT_EQ(sim_trace_get(1, &entry), 1);
    EXPECT_EQ(entry.direction, SIM_TRACE_ANSWERED);
    EXPECT_EQ(entry.result, 38);
    EXPECT_EQ(entry.report[1], 0x81);
    EXPECT_GE(entry.time_ms, sentAt);
    ASSERT_EQ(sim_trace_get(2, &entry), 1);
    EXPECT_EQ(entry.direction, SIM_TRACE_SENT);
    EXPECT_EQ(entry.result, -1);
    EXPECT_EQ(entry.report[1], 0x83);
    // Indexes run from 0 to the count less one; asking beyond them returns 0.
    EXPECT_EQ(sim_trace_get(3, &entry), 0);
    // The three empty polls before the first answer appear only in this counter, not as trace
    // entries.
    EXPECT_EQ(sim_empty_poll_count(), 3ul);

    sim_trace_clear();
    EXPECT_EQ(sim_trace_count(), 0);
    EXPECT_EQ(sim_empty_poll_count(), 0ul);
}

}  // namespace
