// One exchange against the virtual controller: completion, failures and the
// handle, the forgiving firmware write, nesting and the exchange log.
#include "link/exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/bridge.h"
#include "link/hid_device.h"
#include "link/clock.h"
#include "link/commands.h"
#include "link/stop_request.h"
#include "tests/link/sim_fixture.h"

namespace {

using Exchange = SimLinkTest;

TEST_F(Exchange, CompletesTheRequestAndBringsBackTheAnswer) {
    LinkReport report = Request(0x83);
    ASSERT_EQ(ExchangeReport(report).result, LinkResult::kOk);
    EXPECT_EQ(report[kReportIdByte], 1);
    EXPECT_EQ(report[kCommandByte], kStatusSuccess);
    EXPECT_FALSE(LinkBusy());

    const auto sent = Traced(SIM_TRACE_SENT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].report[0], 1);
    EXPECT_EQ(sent[0].report[1], 0x83);
    EXPECT_EQ(sent[0].report[37], 0xBC);  // the worked checksum of a reset
    EXPECT_EQ(shell.pumpWaits, 0);        // only a firmware write pauses first
}

TEST_F(Exchange, AnswerAfterEmptyPollsIsAwaited) {
    sim_set_answer_delay(0, 25, 0);
    LinkReport report = Request(0x83);
    EXPECT_EQ(ExchangeReport(report).result, LinkResult::kOk);
    EXPECT_EQ(report[kCommandByte], kStatusSuccess);
    EXPECT_GE(sim_empty_poll_count(), 25u);
    EXPECT_EQ(shell.pumpOnces, 0);  // no pumping between polls
}

struct FailureCase {
    const char* name;
    int fault;
    LinkResult expected;
    bool handleOpenAfter;
};

TEST_F(Exchange, FailuresOfTheLinkAndWhatTheyLeave) {
    const FailureCase cases[] = {
        {"send fails", SIM_FAULT_SEND_FAILS, LinkResult::kCommError, false},
        {"short send", SIM_FAULT_SHORT_SEND, LinkResult::kCommError, false},
        {"poll fails", SIM_FAULT_POLL_FAILS, LinkResult::kCommError, false},
        {"short poll", SIM_FAULT_SHORT_POLL, LinkResult::kCommError, false},
        {"report ID not 1", SIM_FAULT_BAD_REPORT_ID, LinkResult::kCommError, false},
        {"length 33", SIM_FAULT_LENGTH_33, LinkResult::kCommError, true},
        {"bad checksum", SIM_FAULT_BAD_CHECKSUM, LinkResult::kCommError, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLinkState();
        sim_reset();
        // A damaged answer comes from a reset the controller carried out:
        // let it be back at once for the exchange that follows.
        sim_set_restart_ms(0, 0);
        shell.pumpOnces = 0;
        ASSERT_EQ(OpenBridge(), LinkResult::kOk);
        sim_inject_fault(0, 0x83, c.fault, 0, 1);
        LinkReport report = Request(0x83);
        EXPECT_EQ(ExchangeReport(report).result, c.expected);
        EXPECT_FALSE(LinkBusy());
        EXPECT_EQ(LinkHandle() != nullptr, c.handleOpenAfter);
        if (c.fault == SIM_FAULT_SEND_FAILS || c.fault == SIM_FAULT_SHORT_SEND) {
            // The buffer still holds the completed request.
            EXPECT_EQ(report, Answer(0x83));
        }
        if (c.fault == SIM_FAULT_POLL_FAILS || c.fault == SIM_FAULT_SHORT_POLL) {
            // One pump after the failed poll; nothing of a partial read kept.
            EXPECT_EQ(shell.pumpOnces, 1);
            EXPECT_TRUE(
                std::all_of(report.begin() + 1, report.end(), [](uint8_t b) { return b == 0; }));
        }
        // The next exchange works, on the same handle when it stayed open.
        hid_device* before = LinkHandle();
        LinkReport next = Request(0x83);
        EXPECT_EQ(ExchangeReport(next).result, LinkResult::kOk);
        if (c.handleOpenAfter) {
            EXPECT_EQ(LinkHandle(), before);
        }
    }
}

TEST_F(Exchange, StatusesPassTheExchangeAndAreDecodedAfterwards) {
    const struct {
        int fault;
        uint8_t status;
        LinkResult code;
    } cases[] = {
        {SIM_FAULT_NONE, 0xFF, LinkResult::kOk},
        {SIM_FAULT_STATUS_FE, 0xFE, LinkResult::kBadParameters},
        {SIM_FAULT_STATUS_FD, 0xFD, LinkResult::kFailedResult},
    };
    for (const auto& c : cases) {
        sim_clear_faults();
        if (c.fault != SIM_FAULT_NONE) {
            sim_inject_fault(0, 0x83, c.fault, 0, 1);
        }
        LinkReport report = Request(0x83);
        ASSERT_EQ(ExchangeReport(report).result, LinkResult::kOk);
        EXPECT_EQ(report[kCommandByte], c.status);
        auto code = static_cast<LinkResult>(12345);
        EXPECT_TRUE(DecodeStatus(report, code));
        EXPECT_EQ(code, c.code);
    }
    auto untouched = static_cast<LinkResult>(12345);
    EXPECT_FALSE(DecodeStatus(Answer(0x81), untouched));
    EXPECT_FALSE(DecodeStatus(Answer(0xFC), untouched));
    EXPECT_EQ(untouched, static_cast<LinkResult>(12345));
}

// The firmware write (request byte 0x82) forgives what goes wrong after the
// request reached the bridge, and nothing before.
struct ForgivingCase {
    const char* name;
    int fault;    // on the 0x82 request
    int bridges;  // present bridges
    bool openable;
    LinkResult expected;
    uint8_t commandAfter;
    bool correctError;    // "Correct error" logged
    LinkResult forgiven;  // what the result says it forgave
};

TEST_F(Exchange, FirmwareWriteIsForgivenOnlyAfterDelivery) {
    const ForgivingCase cases[] = {
        {"poll fails", SIM_FAULT_POLL_FAILS, 1, true, LinkResult::kOk, 0xFF, true,
         LinkResult::kCommError},
        {"short poll", SIM_FAULT_SHORT_POLL, 1, true, LinkResult::kOk, 0xFF, true,
         LinkResult::kCommError},
        {"report ID not 1", SIM_FAULT_BAD_REPORT_ID, 1, true, LinkResult::kOk, 0xFF, true,
         LinkResult::kCommError},
        {"length 33", SIM_FAULT_LENGTH_33, 1, true, LinkResult::kOk, 0xFF, true,
         LinkResult::kCommError},
        {"bad checksum", SIM_FAULT_BAD_CHECKSUM, 1, true, LinkResult::kOk, 0xFF, true,
         LinkResult::kCommError},
        {"status 0xFE reaches the command", SIM_FAULT_STATUS_FE, 1, true, LinkResult::kOk, 0xFE,
         false, LinkResult::kOk},
        {"send fails", SIM_FAULT_SEND_FAILS, 1, true, LinkResult::kCommError, 0x82, false,
         LinkResult::kOk},
        {"short send", SIM_FAULT_SHORT_SEND, 1, true, LinkResult::kCommError, 0x82, false,
         LinkResult::kOk},
        {"no bridge", SIM_FAULT_NONE, 0, true, LinkResult::kDisconnected, 0x82, false,
         LinkResult::kOk},
        {"no access", SIM_FAULT_NONE, 1, false, LinkResult::kAccessDenied, 0x82, false,
         LinkResult::kOk},
    };
    for (const ForgivingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLinkState();
        sim_reset();
        shell.logLines.clear();
        shell.exchangeLogOn = true;
        sim_set_bridge_count(c.bridges);
        if (!c.openable) {
            sim_bridge_identity identity = BridgeIdentity();
            identity.openable = 0;
            sim_set_bridge_identity(0, &identity);
        }
        if (c.fault != SIM_FAULT_NONE) {
            sim_inject_fault(0, 0x82, c.fault, 0, 1);
        }
        LinkReport report = Request(0x82, 0, {1, 2, 3});
        const ExchangeResult exchanged = ExchangeReport(report);
        EXPECT_EQ(exchanged.result, c.expected);
        EXPECT_EQ(exchanged.forgiven, c.forgiven);
        EXPECT_EQ(report[kCommandByte], c.commandAfter);
        EXPECT_FALSE(LinkBusy());
        const bool logged =
            std::count(shell.logLines.begin(), shell.logLines.end(), "Correct error") == 1;
        EXPECT_EQ(logged, c.correctError);
    }
}

TEST_F(Exchange, OnlyTheUnforgivingWriteHearsOfAForgivenFailure) {
    const uint8_t block[32] = {1};
    sim_inject_fault(0, 0x82, SIM_FAULT_POLL_FAILS, 0, 2);
    EXPECT_EQ(WriteCommandUnforgiving(2, 0, block), LinkResult::kCommError);
    EXPECT_EQ(WriteCommand(2, 0, block), LinkResult::kOk);
    // A failure before delivery, and success, are what they are.
    sim_inject_fault(0, 0x82, SIM_FAULT_SEND_FAILS, 0, 1);
    EXPECT_EQ(WriteCommandUnforgiving(2, 0, block), LinkResult::kCommError);
    EXPECT_EQ(WriteCommandUnforgiving(2, 0, block), LinkResult::kOk);
    EXPECT_EQ(LinkHoldOff(), 10);
}

TEST_F(Exchange, CorrectErrorIsLoggedOnlyWithTheExchangeLogOn) {
    shell.exchangeLogOn = false;
    sim_inject_fault(0, 0x82, SIM_FAULT_POLL_FAILS, 0, 1);
    LinkReport report = Request(0x82, 0, {1});
    EXPECT_EQ(ExchangeReport(report).result, LinkResult::kOk);
    EXPECT_EQ(report[kCommandByte], 0xFF);
    EXPECT_TRUE(shell.logLines.empty());
}

uint32_t pausedNow = 0;
uint32_t PausedTick() {
    return pausedNow;
}

TEST_F(Exchange, FirmwareWritePausesTwentyMillisecondsAfterThePreviousExchange) {
    uint32_t& now = pausedNow;
    now = 1000;
    SetTickSource(PausedTick);
    std::vector<uint32_t> waits;
    shell.onPumpWait = [&](uint32_t ms) {
        waits.push_back(ms);
        now += ms;
    };
    const auto exchange = [](uint8_t commandByte, uint16_t offset) {
        LinkReport report = Request(commandByte, offset, {1});
        return ExchangeReport(report).result;
    };
    // Nothing known of what went before: the whole pause.
    ASSERT_EQ(exchange(0x82, 0), LinkResult::kOk);
    now += 7;  // the program's own work between two writes counts towards the pause
    ASSERT_EQ(exchange(0x82, 32), LinkResult::kOk);
    now += 25;  // nothing left to wait for
    ASSERT_EQ(exchange(0x82, 64), LinkResult::kOk);
    now += 25;
    // Any other command's exchange counts as well: a device-information read,
    // then at once a write (as after the monitor's announcement)...
    ASSERT_EQ(exchange(0x01, 0), LinkResult::kOk);
    ASSERT_EQ(exchange(0x82, 0), LinkResult::kOk);
    now += 40;
    // ...or a reset a little before it (the controller back at once: the
    // frozen clock would never end a wait for its answer).
    sim_set_restart_ms(0, 0);
    ASSERT_EQ(exchange(0x83, 0), LinkResult::kOk);
    now += 5;
    ASSERT_EQ(exchange(0x82, 96), LinkResult::kOk);
    EXPECT_EQ(waits, (std::vector<uint32_t>{20, 13, 20, 15}));
    ResetLinkState();
}

// A stop asked for by a front end holds the next firmware write back whole,
// also when it comes during the write's pause; other commands go on.
TEST_F(Exchange, StopRequestHoldsTheNextFirmwareWriteBack) {
    const uint8_t data[32] = {0x5A};
    ASSERT_EQ(WriteCommand(2, 0, data), LinkResult::kOk);
    shell.onPumpWait = [](uint32_t) { RequestFirmwareStop(); };
    sim_trace_clear();
    EXPECT_EQ(WriteCommand(2, 32, data), LinkResult::kStopped);
    EXPECT_EQ(WriteBlock(2, 32, data, 32), LinkResult::kStopped);
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_FALSE(LinkBusy());
    uint8_t info[33];
    EXPECT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);
    EXPECT_EQ(SentCount(), 1u);
    ClearFirmwareStop();
    shell.onPumpWait = nullptr;
    EXPECT_EQ(WriteCommand(2, 32, data), LinkResult::kOk);
}

// On the wire, measured in microseconds by the controller: whatever the
// program does between two exchanges, no firmware write follows an answer
// by less than 20 ms.
TEST_F(Exchange, NoFirmwareWriteComesWithinTwentyMillisecondsOfTheLastAnswer) {
    shell.onPumpWait = [](uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    const uint8_t data[32] = {1};
    for (int i = 0; i < 24; ++i) {
        // Work of odd lengths after the answer, crossing millisecond edges.
        std::this_thread::sleep_for(std::chrono::microseconds(370 * (i % 8) + 1900 * (i % 3)));
        if (i % 4 == 3) {
            uint8_t info[33];
            ASSERT_EQ(ReadCommand(1, 0, info), LinkResult::kOk);
        }
        ASSERT_EQ(WriteCommand(2, static_cast<uint16_t>(32 * i), data), LinkResult::kOk);
    }
    uint64_t lastAnswerUs = 0;
    bool answered = false;
    int writes = 0;
    for (int i = 0; i < sim_trace_count(); ++i) {
        sim_trace_entry entry{};
        ASSERT_TRUE(sim_trace_get(i, &entry));
        if (entry.direction == SIM_TRACE_ANSWERED) {
            lastAnswerUs = entry.time_us;
            answered = true;
        } else if (entry.report[1] == 0x82 && answered) {
            ++writes;
            EXPECT_GE(entry.time_us - lastAnswerUs, 20000u) << "write " << writes;
        }
    }
    EXPECT_EQ(writes, 23);
}

TEST_F(Exchange, ForgivenWriteStillChecksTheOffsetLeftInTheBuffer) {
    // A failed poll leaves the cleared buffer: offset 0 matches a write at 0
    // and no other.
    const uint8_t data[32] = {0x5A};
    sim_inject_fault(0, 0x82, SIM_FAULT_POLL_FAILS, 0, 2);
    EXPECT_EQ(WriteCommand(2, 0, data), LinkResult::kOk);
    EXPECT_EQ(WriteCommand(2, 32, data), LinkResult::kCommError);
    // A status from the bridge is never forgiven.
    sim_inject_fault(0, 0x82, SIM_FAULT_STATUS_FE, 0, 1);
    EXPECT_EQ(WriteCommand(2, 64, data), LinkResult::kBadParameters);
    sim_inject_fault(0, 0x82, SIM_FAULT_SEND_FAILS, 0, 1);
    EXPECT_EQ(WriteCommand(2, 0, data), LinkResult::kCommError);
}

// An exchange started from an event dispatched while another one pumps
// neither waits nor starts a second exchange.
TEST_F(Exchange, NestedExchangeReturnsAtOnceWithoutSending) {
    struct Nested {
        bool ran = false;
        bool busyInside = false;
        bool freeInside = true;
        LinkResult exchange = LinkResult::kOk, read = LinkResult::kOk, write = LinkResult::kOk,
                   block = LinkResult::kOk;
        bool bufferUntouched = false;
        std::size_t sentDuring = 99;
    } nested;
    auto runNested = [&] {
        nested.ran = true;
        nested.busyInside = LinkBusy();
        nested.freeInside = WaitLinkFree();
        const std::size_t sentBefore = SentCount();
        LinkReport report = Request(0x83);
        const LinkReport before = report;
        nested.exchange = ExchangeReport(report).result;
        nested.bufferUntouched = report == before;
        uint8_t info[33];
        nested.read = ReadCommand(1, 0, info);
        nested.write = WriteCommand(3, 0, {});
        const uint8_t data[4] = {1, 2, 3, 4};
        nested.block = WriteBlock(2, 0, data, 32);
        nested.sentDuring = SentCount() - sentBefore;
    };

    // Inside the pause before a firmware write.
    shell.onPumpWait = [&](uint32_t) { runNested(); };
    const uint8_t chunk[32] = {7};
    EXPECT_EQ(WriteCommand(2, 0, chunk), LinkResult::kOk);
    ASSERT_TRUE(nested.ran);
    EXPECT_TRUE(nested.busyInside);
    EXPECT_FALSE(nested.freeInside);
    EXPECT_EQ(nested.exchange, LinkResult::kCommError);
    EXPECT_TRUE(nested.bufferUntouched);
    EXPECT_EQ(nested.read, LinkResult::kCommError);
    EXPECT_EQ(nested.write, LinkResult::kCommError);
    EXPECT_EQ(nested.block, LinkResult::kCommError);
    EXPECT_EQ(nested.sentDuring, 0u);
    EXPECT_FALSE(LinkBusy());
    EXPECT_TRUE(WaitLinkFree());
    uint8_t flash[32] = {};
    sim_get_flash(0, flash, sizeof flash);
    EXPECT_EQ(flash[0], 7);  // the outer write went through

    // Inside the pump after a failed poll.
    nested = Nested{};
    shell.onPumpWait = nullptr;
    shell.onPumpOnce = [&] { runNested(); };
    sim_inject_fault(0, 0x83, SIM_FAULT_POLL_FAILS, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    ASSERT_TRUE(nested.ran);
    EXPECT_TRUE(nested.busyInside);
    EXPECT_EQ(nested.exchange, LinkResult::kCommError);
    EXPECT_EQ(nested.read, LinkResult::kCommError);
    EXPECT_EQ(nested.sentDuring, 0u);
    EXPECT_FALSE(LinkBusy());
}

TEST_F(Exchange, LogShowsRequestsAndAnswersButNotDeviceInfoReads) {
    shell.exchangeLogOn = true;
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kOk);
    EXPECT_EQ(
        LinesWithoutTime(shell.logLines),
        (std::vector<std::string>{"> CMD:83 OFFSET:0000 LEN:00", "< CMD:FF OFFSET:0000 LEN:00"}));

    // A successful device-information read writes nothing; a refused one
    // writes only the answer.
    shell.logLines.clear();
    sim_reset();
    ResetLinkState();
    uint8_t info[33];
    EXPECT_EQ(LinkRead(1, 0, info), LinkResult::kOk);
    EXPECT_TRUE(shell.logLines.empty());
    sim_inject_fault(0, 0x01, SIM_FAULT_STATUS_FD, 0, 1);
    EXPECT_EQ(LinkRead(1, 0, info), LinkResult::kFailedResult);
    EXPECT_EQ(LinesWithoutTime(shell.logLines),
              std::vector<std::string>{"< CMD:FD OFFSET:0000 LEN:00"});
}

TEST_F(Exchange, RejectedAnswersAreLoggedBeforeTheCheck) {
    shell.exchangeLogOn = true;
    sim_inject_fault(0, 0x83, SIM_FAULT_LENGTH_33, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    sim_inject_fault(0, 0x83, SIM_FAULT_BAD_CHECKSUM, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    const auto lines = LinesWithoutTime(shell.logLines);
    ASSERT_EQ(lines.size(), 4u);
    // LEN shows the received 33; the listing holds the 32 bytes the report has.
    const std::size_t listing = lines[1].find("LEN:33 [");
    ASSERT_NE(listing, std::string::npos);
    EXPECT_EQ(lines[1].size() - listing, std::string("LEN:33 [").size() + 32 * 3 + 2);
    EXPECT_EQ(lines[3].substr(0, 2), "< ");
}

TEST_F(Exchange, FailedTransferLogsHidapisOwnTextWithTheExchangeLogOn) {
    shell.exchangeLogOn = true;
    sim_inject_fault(0, 0x83, SIM_FAULT_SEND_FAILS, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    sim_inject_fault(0, 0x83, SIM_FAULT_POLL_FAILS, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    // A short answer is no failure hidapi reports: no text of its own.
    sim_inject_fault(0, 0x83, SIM_FAULT_SHORT_POLL, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    EXPECT_EQ(LinesWithoutTime(shell.logLines),
              (std::vector<std::string>{"> CMD:83 OFFSET:0000 LEN:00", "! Broken pipe",
                                        "> CMD:83 OFFSET:0000 LEN:00", "! Broken pipe",
                                        "> CMD:83 OFFSET:0000 LEN:00"}));

    // Off: nothing.
    shell.logLines.clear();
    shell.exchangeLogOn = false;
    sim_inject_fault(0, 0x83, SIM_FAULT_POLL_FAILS, 0, 1);
    EXPECT_EQ(WriteCommand(3, 0, {}), LinkResult::kCommError);
    EXPECT_TRUE(shell.logLines.empty());
}

}  // namespace
