// Read and write commands, block writes and the hold-off counter.
#include "link/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "link/bridge.h"
#include "link/hid_device.h"
#include "tests/link/sim_fixture.h"

namespace {

using Commands = SimLinkTest;

// The link's read, write and block commands run here against a simulated controller. A test queues
// an answer or injects a fault, issues a command, then checks its result against the traced
// reports, the hold-off counter and the progress steps. The simulator and the link keep state
// between calls, so loops over cases reset them or clear the trace before counting what was sent.
TEST_F(Commands, DeviceInfoReadFillsAtMost32Bytes) {
    std::array<uint8_t, 33> info;
    // Filled with a value other than zero, so that a byte the read leaves untouched shows up.
    info.fill(0xEE);
    SetLinkHoldOff(0);
    ASSERT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);
    EXPECT_EQ(LinkHoldOff(), 10);
    const auto answers = Traced(SIM_TRACE_ANSWERED);
    ASSERT_EQ(answers.size(), 1u);
    const uint8_t length = answers[0].report[kLengthByte];
    // The length comes from the report and bounds the iterators below, so it is checked first,
    // fatally.
    ASSERT_LE(length, 32);
    EXPECT_TRUE(std::equal(info.begin(), info.begin() + length, answers[0].report + kDataByte));
    // Everything after the copied data is cleared, up to the end of the destination.
    EXPECT_TRUE(std::all_of(info.begin() + length, info.end(), [](uint8_t b) { return b == 0; }));
    // At most 32 bytes are copied, so the last of the 33 stays zero and ends any text in the
    // buffer.
    EXPECT_EQ(info[32], 0);
    // The name "QOR-ZUMEK-BOOT" of the start state stands at byte 10.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data() + 10)), "QOR-ZUMEK-BOOT");
}

// The expected destination is the whole buffer: the copied bytes, then zeros.
struct ReadCase {
    const char* name;
    LinkReport answer;  // queued for the first attempt
    LinkResult firstAttempt;
    std::vector<uint8_t> destination;  // after LinkRead, 8 bytes requested
};

// LinkRead makes a single attempt. Read 1 wants 0x81 and its own offset back, except that a status
// is taken first. A long answer is cut to the destination: of 20 bytes, 8 are kept.
TEST_F(Commands, ReadAcceptsWhatBelongsToItsRequest) {
    const ReadCase cases[] = {
        {"short answer", Answer(0x81, 0, {1, 2, 3, 4}), LinkResult::kOk, {1, 2, 3, 4, 0, 0, 0, 0}},
        {"long answer", Answer(0x81, 0, std::vector<uint8_t>(20, 9)), LinkResult::kOk,
         std::vector<uint8_t>(8, 9)},
        {"0xFF: nothing copied", Answer(0xFF, 0, {5, 6}), LinkResult::kOk,
         std::vector<uint8_t>(8, 0)},
        // A status counts whatever offset it carries.
        {"0xFE at another offset", Answer(0xFE, 7), LinkResult::kBadParameters,
         std::vector<uint8_t>(8, 0)},
        {"0xFD", Answer(0xFD), LinkResult::kFailedResult, std::vector<uint8_t>(8, 0)},
        {"another command", Answer(0x82, 0, {1, 2}), LinkResult::kCommError,
         std::vector<uint8_t>(8, 0)},
        {"another offset", Answer(0x81, 1, {1, 2}), LinkResult::kCommError,
         std::vector<uint8_t>(8, 0)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim_queue_raw_answer(0, 0x01, c.answer.data());
        // Cases that fail must clear these bytes too.
        std::vector<uint8_t> destination(8, 0xEE);
        EXPECT_EQ(LinkRead(1, 0, destination), c.firstAttempt);
        EXPECT_EQ(destination, c.destination);
    }
}

// Whatever went wrong, a second report is sent and no third. A fault with count 1 spoils the first
// attempt only, so the read succeeds; with -1 it spoils both, and the caller gets the error and a
// cleared buffer.
TEST_F(Commands, ReadCommandTriesOnceMoreAfterAnyFailure) {
    const struct {
        const char* name;
        int fault;
        int count;
        LinkResult expected;
    } cases[] = {
        {"foreign command once", SIM_FAULT_WRONG_COMMAND, 1, LinkResult::kOk},
        {"foreign offset once", SIM_FAULT_WRONG_OFFSET, 1, LinkResult::kOk},
        {"0xFE once", SIM_FAULT_STATUS_FE, 1, LinkResult::kOk},
        {"foreign command", SIM_FAULT_WRONG_COMMAND, -1, LinkResult::kCommError},
        {"foreign offset", SIM_FAULT_WRONG_OFFSET, -1, LinkResult::kCommError},
        {"0xFE", SIM_FAULT_STATUS_FE, -1, LinkResult::kBadParameters},
        {"0xFD", SIM_FAULT_STATUS_FD, -1, LinkResult::kFailedResult},
        {"poll fails", SIM_FAULT_POLL_FAILS, -1, LinkResult::kCommError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLinkState();
        // Without this, a lasting fault and the sent reports of one case would run into the next.
        sim_reset();
        sim_inject_fault(0, 0x01, c.fault, 0, c.count);
        std::array<uint8_t, 33> info{};
        EXPECT_EQ(ReadCommand(1, 0, info), c.expected);
        EXPECT_EQ(SentCount(), 2u);
        if (c.expected != LinkResult::kOk) {
            EXPECT_TRUE(std::all_of(info.begin(), info.end(), [](uint8_t b) { return b == 0; }));
        }
    }
    // Success at the first attempt sends once.
    ResetLinkState();
    sim_reset();
    std::array<uint8_t, 33> info{};
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);
    EXPECT_EQ(SentCount(), 1u);
}

// Unlike a read, a write checks the offset before the status: 0xFE at offset 9 for a write to 5 is
// a communication error, not bad parameters.
TEST_F(Commands, WriteWantsItsOffsetBackAndThenAStatus) {
    const struct {
        const char* name;
        LinkReport answer;
        LinkResult expected;
    } cases[] = {
        {"0xFF", Answer(0xFF, 5), LinkResult::kOk},
        {"0xFE", Answer(0xFE, 5), LinkResult::kBadParameters},
        {"0xFD", Answer(0xFD, 5), LinkResult::kFailedResult},
        {"0xFF at another offset", Answer(0xFF, 9), LinkResult::kCommError},
        {"0xFE at another offset", Answer(0xFE, 9), LinkResult::kCommError},
        {"a data answer", Answer(0x83, 5), LinkResult::kCommError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim_queue_raw_answer(0, 0x83, c.answer.data());
        // Cleared so that the count below covers this case alone.
        sim_trace_clear();
        EXPECT_EQ(WriteCommand(3, 5, {}), c.expected);
        EXPECT_EQ(SentCount(), 1u);  // one attempt, never retried
    }
}

TEST_F(Commands, WriteFramesItsRequest) {
    const uint8_t data[3] = {0x01, 0x02, 0x03};
    // The answer has to carry 0x1234, or the write would be refused as a foreign one.
    sim_queue_raw_answer(0, 0x82, Answer(0xFF, 0x1234).data());
    EXPECT_EQ(LinkWrite(2, 0x1234, data), LinkResult::kOk);
    const auto sent = Traced(SIM_TRACE_SENT);
    ASSERT_EQ(sent.size(), 1u);
    // Requests and answers share one layout, so the answer helper can build the expected request.
    // Write 2 goes out as 0x82.
    LinkReport expected = Answer(0x82, 0x1234, {1, 2, 3});
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sent[0].report));
    // Five bytes of header and 32 of data put this byte at 37, however few data bytes are used.
    EXPECT_EQ(sent[0].report[37], 0xF5);

    // Without data the bytes go out as zeros.
    sim_trace_clear();
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kOk);
    expected = Answer(0x83);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Traced(SIM_TRACE_SENT)[0].report));
}

// The limit is the 32 data bytes of one report.
TEST_F(Commands, WriteOfMoreThan32BytesIsRefusedBeforeSending) {
    const std::array<uint8_t, 33> data{};
    SetLinkHoldOff(0);
    EXPECT_EQ(WriteCommand(2, 0, data), LinkResult::kBadParameters);
    EXPECT_EQ(LinkHoldOff(), 10);
    EXPECT_EQ(SentCount(), 0u);
    // The refusal comes before a bridge is even opened.
    EXPECT_EQ(LinkHandle(), nullptr);
}

TEST_F(Commands, HoldOffIsSetByEveryCommandWhateverItsResult) {
    // Going from 3 to 10 shows that the counter is set, not added to.
    SetLinkHoldOff(3);
    std::array<uint8_t, 33> info{};
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);
    EXPECT_EQ(LinkHoldOff(), 10);
    SetLinkHoldOff(0);
    // The read left a bridge open. It is closed so that the write has to look for one and finds
    // none.
    CloseBridge();
    sim_set_bridge_count(0);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kDisconnected);
    EXPECT_EQ(LinkHoldOff(), 10);
}

TEST_F(Commands, BlockGoesOutInChunksAtConsecutiveOffsets) {
    std::array<uint8_t, 100> data;
    // The values 1 to 100 are all different, so a chunk taken from the wrong place is noticed.
    std::iota(data.begin(), data.end(), uint8_t{1});
    const uint16_t start = 0x100;
    // 100 bytes in chunks of 32 go to 0x100, 0x120, 0x140 and 0x160, the last with 4 bytes.
    ASSERT_EQ(WriteBlock(2, start, data, 32), LinkResult::kOk);

    const auto sent = Traced(SIM_TRACE_SENT);
    ASSERT_EQ(sent.size(), 4u);
    const std::size_t lengths[] = {32, 32, 32, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* r = sent[i].report;
        EXPECT_EQ(r[1], 0x82);
        // The offset is sent low byte first: 0x120 is 0x20, then 0x01.
        EXPECT_EQ(r[2] | (r[3] << 8), start + 32 * i);
        EXPECT_EQ(r[4], lengths[i]);
        EXPECT_TRUE(std::equal(r + 5, r + 5 + lengths[i], data.begin() + 32 * i));
        // The unused data bytes of a short chunk are zeros, 28 of them in the last one.
        EXPECT_TRUE(std::all_of(r + 5 + lengths[i], r + 37, [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(shell.progressSteps, (std::vector<int32_t>{32, 32, 32, 4}));
    // The flash is read from address 0, so the buffer also has room for the 0x100 bytes before the
    // block.
    std::array<uint8_t, 0x100 + 100> flash{};
    EXPECT_EQ(sim_get_flash(0, flash.data(), flash.size()), 0x100u + 100u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + start));
}

// The block still sends one report of length 0 and reports one progress step of 0.
TEST_F(Commands, EmptyBlockIsOneEmptyWrite) {
    ASSERT_EQ(WriteBlock(2, 64, {}, 32), LinkResult::kOk);
    const auto sent = Traced(SIM_TRACE_SENT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].report[1], 0x82);
    EXPECT_EQ(sent[0].report[2], 64);
    EXPECT_EQ(sent[0].report[4], 0);
    EXPECT_EQ(shell.progressSteps, std::vector<int32_t>{0});
}

TEST_F(Commands, FailedChunkEndsTheBlock) {
    std::array<uint8_t, 100> data{};
    // The fault lets two chunks pass and hits the third. The block returns that error without a
    // retry, never sends the fourth, and reports progress for the first two only.
    sim_inject_fault(0, 0x82, SIM_FAULT_STATUS_FD, 2, 1);
    EXPECT_EQ(WriteBlock(2, 0, data, 32), LinkResult::kFailedResult);
    EXPECT_EQ(SentCount(), 3u);
    EXPECT_EQ(shell.progressSteps, (std::vector<int32_t>{32, 32}));

    // The bridge unplugged once the second chunk is stored: the lost answer
    // is forgiven, but the cleared buffer does not carry the chunk's offset.
    ResetLinkState();
    sim_reset();
    shell.progressSteps.clear();
    sim_unplug_after_chunks(0, 2);
    // The second chunk has offset 32 while the cleared buffer reads 0, so the offset check fails.
    // The chunk counts as failed and gives no progress step, though it was stored.
    EXPECT_EQ(WriteBlock(2, 0, data, 32), LinkResult::kCommError);
    EXPECT_EQ(shell.progressSteps, std::vector<int32_t>{32});
    // Then the bridge is gone: the next block stops at its first chunk.
    shell.progressSteps.clear();
    EXPECT_EQ(WriteBlock(2, 0, data, 32), LinkResult::kDisconnected);
    EXPECT_TRUE(shell.progressSteps.empty());
}

// Chunks hold 1 to 32 bytes, and each must start at an offset of at most 65535. The whole block is
// checked ahead: 33 bytes from 65504 would put a second chunk at 65536, so not even the first is
// sent.
TEST_F(Commands, BlockArgumentsAreCheckedBeforeAnythingIsSent) {
    const std::array<uint8_t, 200> data{};
    const struct {
        const char* name;
        uint16_t start;
        std::size_t total;
        std::size_t chunk;
        LinkResult expected;
        std::size_t sent;
    } cases[] = {
        {"chunk size 0", 0, 100, 0, LinkResult::kBadParameters, 0},
        {"chunk size 33", 0, 100, 33, LinkResult::kBadParameters, 0},
        {"last chunk past 65535", 65500, 100, 32, LinkResult::kBadParameters, 0},
        {"second chunk at 65536", 65504, 33, 32, LinkResult::kBadParameters, 0},
        {"last chunk at 65504", 65472, 64, 32, LinkResult::kOk, 2},
        {"one byte at 65535", 65535, 1, 32, LinkResult::kOk, 1},
        {"chunk size 1", 0, 3, 1, LinkResult::kOk, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim_trace_clear();
        shell.progressSteps.clear();
        // The total must not exceed the 200 bytes of data, or taking the first part is undefined.
        EXPECT_EQ(WriteBlock(2, c.start, std::span(data).first(c.total), c.chunk), c.expected);
        EXPECT_EQ(SentCount(), c.sent);
        if (c.expected != LinkResult::kOk) {
            EXPECT_TRUE(shell.progressSteps.empty());
        }
    }
}

}  // namespace
