// Injected faults: what the host sees, and whether the controller carried
// the request out.
#include <gtest/gtest.h>

#include "tests/sim/sim_host.h"

namespace {

using namespace simtest;
using std::chrono::milliseconds;

// Injects faults into single requests and checks three things: what the send returned, what the
// poll delivered, and whether the chunk still reached the flash. The fixture turns the idle start
// off and makes restarts immediate, so that neither disturbs a sequence of requests. One table
// covers the faults on a firmware write; the tests after it cover reads, the skip and count of a
// rule, unplugging and prepared answers.
class SimFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_reset();
        sim_set_idle_start_ms(0, 0);
        sim_set_restart_ms(0, 0);  // a reset is back at the next request
        device_ = hid_open_path("sim:0");
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override { hid_close(device_); }

    // The short deadline keeps the cases without an answer quick, as each of them polls until it
    // runs out.
    Exchange Run(const Report& request) { return RunExchange(device_, request, milliseconds(20)); }

    hid_device* device_ = nullptr;
};

// Short is a poll that returns fewer than 38 bytes, Failed one that returns -1, and Nothing means
// that no answer is expected.
enum class Poll { Answer, Failed, Short, Nothing };

struct FaultCase {
    int fault;
    int sent;  // 38, -1, or 0 for "fewer than 38"
    Poll poll;
    unsigned char answerByte;
    bool checksumRight;
    unsigned offset;
    unsigned char length;
    bool stored;  // the chunk reached the flash (damaged answers come from work done)
};

// A write of 4 bytes at offset 64 to the boot loader under each fault.
const FaultCase kFaultCases[] = {
    {SIM_FAULT_NONE, 38, Poll::Answer, 0xFF, true, 64, 0, true},
    {SIM_FAULT_NO_ANSWER, 38, Poll::Nothing, 0, true, 0, 0, false},
    {SIM_FAULT_BAD_CHECKSUM, 38, Poll::Answer, 0xFF, false, 64, 0, true},
    {SIM_FAULT_LENGTH_33, 38, Poll::Answer, 0xFF, true, 64, 33, true},
    {SIM_FAULT_WRONG_OFFSET, 38, Poll::Answer, 0xFF, true, 65, 0, false},
    {SIM_FAULT_WRONG_COMMAND, 38, Poll::Answer, 0x82, true, 64, 0, false},
    {SIM_FAULT_STATUS_FE, 38, Poll::Answer, 0xFE, true, 64, 0, false},
    {SIM_FAULT_STATUS_FD, 38, Poll::Answer, 0xFD, true, 64, 0, false},
    {SIM_FAULT_SEND_FAILS, -1, Poll::Nothing, 0, true, 0, 0, false},
    {SIM_FAULT_POLL_FAILS, 38, Poll::Failed, 0, true, 0, 0, true},
    {SIM_FAULT_SHORT_SEND, 0, Poll::Nothing, 0, true, 0, 0, false},
    {SIM_FAULT_SHORT_POLL, 38, Poll::Short, 0xFF, true, 64, 0, true},
    {SIM_FAULT_LOST_ANSWER, 38, Poll::Nothing, 0, true, 0, 0, true},
};

TEST_F(SimFaults, EachFaultShowsAsInjected) {
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.fault);
        // Emptying the flash for each case lets its size alone show whether this write was carried
        // out.
        sim_clear_flash(0);
        // The last two arguments are skip and count: the rule hits the next write and is then used
        // up.
        sim_inject_fault(0, 0x82, c.fault, 0, 1);
        const Exchange exchange = Run(Request(0x82, 64, {1, 2, 3, 4}));
        if (c.sent == 0) {
            EXPECT_GT(exchange.sent, 0);
            EXPECT_LT(exchange.sent, 38);
        } else {
            EXPECT_EQ(exchange.sent, c.sent);
        }
        switch (c.poll) {
            case Poll::Answer:
            case Poll::Short:
                if (c.poll == Poll::Answer) {
                    EXPECT_EQ(exchange.polled, 38);
                } else {
                    // Only the returned count is short. The checks below still expect the whole
                    // answer in the buffer, with its checksum right.
                    EXPECT_GT(exchange.polled, 0);
                    EXPECT_LT(exchange.polled, 38);
                }
                EXPECT_EQ(exchange.answer[0], 1);
                EXPECT_EQ(exchange.answer[1], c.answerByte);
                EXPECT_EQ(Offset(exchange.answer), c.offset);
                EXPECT_EQ(exchange.answer[4], c.length);
                // Compares two truth values, so a row can demand a wrong checksum as well as a
                // right one.
                EXPECT_EQ(exchange.answer[37] == Checksum(exchange.answer), c.checksumRight);
                break;
            case Poll::Failed:
                EXPECT_EQ(exchange.polled, -1);
                break;
            case Poll::Nothing:
                // After a failed send RunExchange never polls, so there is no timeout to check; a
                // short send is left out as well.
                if (exchange.sent == 38) {
                    EXPECT_TRUE(exchange.timedOut);
                }
                break;
        }
        // The size reaches to the end of the highest byte written: 64 + 4 = 68, though nothing was
        // written below 64.
        EXPECT_EQ(sim_get_flash(0, nullptr, 0), c.stored ? 68u : 0u);
    }
}

TEST_F(SimFaults, ReadFaultsDistortTheDeviceInformationAnswer) {
    sim_inject_fault(0, 0x01, SIM_FAULT_WRONG_COMMAND, 0, 1);
    sim_inject_fault(0, 0x01, SIM_FAULT_BAD_REPORT_ID, 0, 1);
    EXPECT_EQ(Run(Request(0x01, 0)).answer[1], 0x82);  // first rule due wins
    // The second rule was not used up while the first one acted, so it hits this request; the one
    // after it is answered normally.
    const Exchange exchange = Run(Request(0x01, 0));
    EXPECT_EQ(exchange.answer[0], 2);
    EXPECT_EQ(exchange.answer[1], 0x81);
    EXPECT_EQ(Run(Request(0x01, 0)).answer[0], 1);
}

TEST_F(SimFaults, SkipAndCountApplyToMatchingRequestsOnly) {
    sim_inject_fault(0, 0x01, SIM_FAULT_STATUS_FE, 1, 2);
    EXPECT_EQ(Run(Request(0x01, 0)).answer[1], 0x81);  // skipped
    // This request uses up neither the skip nor the count, so both refusals still fall on the
    // reads that follow.
    EXPECT_EQ(Run(Request(0x83, 0)).answer[1], 0xFF);  // does not match
    EXPECT_EQ(Run(Request(0x01, 0)).answer[1], 0xFE);
    EXPECT_EQ(Run(Request(0x01, 0)).answer[1], 0xFE);
    EXPECT_EQ(Run(Request(0x01, 0)).answer[1], 0x81);  // count used up

    // Command byte 0 matches any request and a count of -1 has no end, so reads and the reset
    // alike are refused until the faults are cleared.
    sim_inject_fault(0, 0, SIM_FAULT_STATUS_FD, 0, -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Run(Request(static_cast<unsigned char>(i == 1 ? 0x83 : 0x01), 0)).answer[1],
                  0xFD);
    }
    sim_clear_faults();
    EXPECT_EQ(Run(Request(0x01, 0)).answer[1], 0x81);
}

TEST_F(SimFaults, UnplugAfterChunksLosesTheLastChunksAnswer) {
    sim_unplug_after_chunks(0, 2);
    EXPECT_EQ(Run(Request(0x82, 0, {1, 2})).answer[1], 0xFF);
    // The second chunk is sent in full and stored, but the device is gone when the host polls. A
    // host cannot tell from the -1 whether the chunk was written.
    const Exchange second = Run(Request(0x82, 2, {3, 4}));
    EXPECT_EQ(second.sent, 38);
    EXPECT_EQ(second.polled, -1);
    EXPECT_EQ(sim_is_plugged(0), 0);
    std::array<unsigned char, 4> flash{};
    EXPECT_EQ(sim_get_flash(0, flash.data(), flash.size()), 4u);
    EXPECT_EQ(flash, (std::array<unsigned char, 4>{1, 2, 3, 4}));
}

TEST_F(SimFaults, QueuedRawAnswerIsHandedOutExactlyOnce) {
    Report raw{};
    raw[0] = 1;
    raw[1] = 0x81;
    raw[4] = 10;
    raw[37] = 0x55;  // not the checksum: handed out as it is
    sim_queue_raw_answer(0, 0x01, raw.data());
    EXPECT_EQ(Run(Request(0x83, 0)).answer[1], 0xFF);  // another request is untouched
    EXPECT_EQ(Run(Request(0x01, 0)).answer, raw);
    // A length of 32 instead of 10 shows that the controller's own answer is back.
    EXPECT_EQ(Run(Request(0x01, 0)).answer[4], 32);
}

}  // namespace
