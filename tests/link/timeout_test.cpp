// The 1000 ms answer deadline. Each case waits a full second, so they share
// one test; the tick count wraps during the first wait.
#include <gtest/gtest.h>

#include "link/bridge.h"
#include "link/hid_device.h"
#include "link/clock.h"
#include "link/commands.h"
#include "tests/link/sim_fixture.h"

namespace {

uint32_t tickShift = 0;
uint32_t ShiftedTick() {
    return SteadyClockTickCount() + tickShift;
}

using Deadline = SimLinkTest;

TEST_F(Deadline, OnlyEmptyAnswersForASecond) {
    // The count passes 0xFFFFFFFF 300 ms into the first wait.
    tickShift = 0u - SteadyClockTickCount() - 300u;
    SetTickSource(ShiftedTick);
    shell.exchangeLogOn = true;

    ASSERT_EQ(OpenBridge(), LinkResult::kOk);
    hid_device* handle = LinkHandle();
    sim_inject_fault(0, 0x83, SIM_FAULT_NO_ANSWER, 0, 1);
    LinkReport report = Request(0x83);
    const uint32_t start = SteadyClockTickCount();
    EXPECT_EQ(ExchangeReport(report).result, LinkResult::kTimeout);
    const uint32_t took = SteadyClockTickCount() - start;
    EXPECT_GE(took, 1000u);
    EXPECT_LT(took, 3000u);           // the wrap neither ends the wait early nor extends it
    EXPECT_EQ(LinkHandle(), handle);  // a timeout keeps the bridge open
    EXPECT_FALSE(LinkBusy());
    EXPECT_EQ(report[kCommandByte], 0);  // the last empty answer
    EXPECT_GT(sim_empty_poll_count(), 1u);
    EXPECT_EQ(shell.pumpOnces, 0);  // polls back to back; input waits for the end
    // Paint and timer events go through about every 50 ms meanwhile.
    EXPECT_GE(shell.paintPumps, 5);
    EXPECT_LE(shell.paintPumps, 21);

    // A delivered firmware write whose answer never comes is forgiven.
    shell.logLines.clear();
    sim_inject_fault(0, 0x82, SIM_FAULT_NO_ANSWER, 0, 1);
    LinkReport chunk = Request(0x82, 0, {1, 2, 3});
    EXPECT_EQ(ExchangeReport(chunk).result, LinkResult::kOk);
    EXPECT_EQ(chunk[kCommandByte], 0xFF);
    ASSERT_FALSE(shell.logLines.empty());
    EXPECT_EQ(shell.logLines.back(), "Correct error");
    EXPECT_EQ(LinkHandle(), handle);
}

}  // namespace
