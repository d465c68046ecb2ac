/*
 * Checks the text of the exchange log in two steps. The first tests hand a time and a report
 * straight to the formatters and compare whole lines; the later ones go through LogExchange and
 * read what reached the recorder's logLines. Those later tests share one tick variable set by
 * hand, so each elapsed time is exact, counted from the tick of the first line written.
 */
#include "link/exchange_log.h"

#include <gtest/gtest.h>

#include "link/clock.h"
#include "tests/link/shell_recorder.h"

namespace {

// Data and checksum bytes stay zero; a test that needs them sets them afterwards.
LinkReport Report(uint8_t command, uint16_t offset, uint8_t length) {
    LinkReport report{};
    report[kReportIdByte] = kReportId;
    report[kCommandByte] = command;
    SetReportOffset(report, offset);
    report[kLengthByte] = length;
    return report;
}

TEST(ExchangeLogLine, Examples) {
    LinkReport chunk = Report(0x82, 32, 3);
    // Data begins at index 5, so these are the three bytes that LEN:03 counts.
    chunk[5] = 0x01;
    chunk[6] = 0x02;
    chunk[7] = 0x03;
    // Milliseconds become seconds with three decimals, padded to ten characters: 12345 gives
    // 12.345 after four spaces.
    EXPECT_EQ(FormatExchangeLine(12345, '>', chunk),
              "    12.345 > CMD:82 OFFSET:0032 LEN:03 [ 01 02 03 ]");
    EXPECT_EQ(FormatExchangeLine(3500, '<', Report(0xFF, 0, 0)),
              "     3.500 < CMD:FF OFFSET:0000 LEN:00");
    // Four digits are the least width of an offset, not a limit: 65535 is shown whole.
    EXPECT_EQ(FormatExchangeLine(0, '<', Report(0xFD, 65535, 0)),
              "     0.000 < CMD:FD OFFSET:65535 LEN:00");
    EXPECT_EQ(FormatHidErrorLine(4000123, "Broken pipe"), "  4000.123 ! Broken pipe");
}

TEST(ExchangeLogLine, ListsTheCountedBytesInUpperCaseHex) {
    LinkReport full = Report(0x82, 0, 32);
    std::string expected = "     0.007 > CMD:82 OFFSET:0000 LEN:32 [";
    for (int i = 0; i < 32; ++i) {
        full[kDataByte + i] = static_cast<uint8_t>(0xA0 + i);
        // Room for a space, two digits and the terminating zero.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", 0xA0 + i);
        expected += hex;
    }
    expected += " ]";
    EXPECT_EQ(FormatExchangeLine(7, '>', full), expected);

    // Only the counted bytes, even when more are non-zero.
    LinkReport partial = Report(0x83, 1, 1);
    partial[kDataByte] = 0xAB;
    partial[kDataByte + 1] = 0xCD;
    EXPECT_EQ(FormatExchangeLine(1000, '>', partial),
              "     1.000 > CMD:83 OFFSET:0001 LEN:01 [ AB ]");
}

TEST(ExchangeLogLine, LengthAbove32ListsOnlyTheDataTheReportHolds) {
    LinkReport answer = Report(0x81, 0, 255);
    for (int i = 0; i < 32; ++i) {
        answer[kDataByte + i] = 0x11;
    }
    answer[kChecksumByte] = 0xEE;  // never listed as data
    const std::string line = FormatExchangeLine(0, '<', answer);
    EXPECT_NE(line.find("LEN:255 ["), std::string::npos);
    EXPECT_EQ(line.find("EE"), std::string::npos);
    // Each of the 32 bytes takes a space and two digits, and the closing bracket with its space
    // adds 2.
    EXPECT_EQ(line.size(),
              std::string("     0.000 < CMD:81 OFFSET:0000 LEN:255 [").size() + 32 * 3 + 2);
}

// A clock that the tests set by hand.
uint32_t frozenTick = 0;
// Read anew at each call, so a test moves time by assigning frozenTick.
uint32_t FrozenTick() {
    return frozenTick;
}

struct LogExchangeTest : testing::Test {
    LinkTestGuard guard;
    LinkShellRecorder shell;
    void SetUp() override {
        shell.Install();
        shell.exchangeLogOn = true;
        // The variable outlives a test, so the previous test's time must be cleared.
        frozenTick = 0;
        SetTickSource(FrozenTick);
    }
};

// An epoch of 0 must count as set. If 0 meant "none yet", the second line would start again at
// 1500 and show 0.000.
TEST_F(LogExchangeTest, EpochIsTheFirstLineWrittenEvenAtTickZero) {
    LogExchange(kDirectionSent, Report(0x83, 0, 0));
    frozenTick = 1500;
    LogExchange(kDirectionReceived, Report(0xFF, 0, 0));
    ASSERT_EQ(shell.logLines.size(), 2u);
    EXPECT_EQ(shell.logLines[0], "     0.000 > CMD:83 OFFSET:0000 LEN:00");
    EXPECT_EQ(shell.logLines[1], "     1.500 < CMD:FF OFFSET:0000 LEN:00");
}

TEST_F(LogExchangeTest, EpochIsSetOnlyByALineActuallyWritten) {
    frozenTick = 100;
    shell.exchangeLogOn = false;
    LogExchange(kDirectionSent, Report(0x83, 0, 0));  // log off: no epoch
    shell.exchangeLogOn = true;
    frozenTick = 200;
    LogExchange(kDirectionSent, Report(0x01, 0, 0));  // command 1: no epoch
    frozenTick = 300;
    LogExchange(kDirectionSent, Report(0x83, 0, 0));
    // Switching the log off and on keeps the epoch.
    shell.exchangeLogOn = false;
    frozenTick = 400;
    LogExchange(kDirectionSent, Report(0x83, 0, 0));
    shell.exchangeLogOn = true;
    frozenTick = 2300;
    LogExchange(kDirectionReceived, Report(0xFF, 0, 0));
    // Of five calls only those at ticks 300 and 2300 write, and 2300 - 300 gives 2.000. An epoch
    // taken at 100 or 200 would make the first line show 0.200 or 0.100.
    ASSERT_EQ(shell.logLines.size(), 2u);
    EXPECT_EQ(shell.logLines[0], "     0.000 > CMD:83 OFFSET:0000 LEN:00");
    EXPECT_EQ(shell.logLines[1], "     2.000 < CMD:FF OFFSET:0000 LEN:00");
}

// Unsigned subtraction carries across the wrap: 0x100 - 0xFFFFFF00 is 0x200, or 512.
TEST_F(LogExchangeTest, ElapsedTimeWrapsWithTheTickCount) {
    frozenTick = 0xFFFFFF00u;
    LogExchange(kDirectionSent, Report(0x83, 0, 0));
    frozenTick = 0x00000100u;  // 512 ms later, past the wrap
    LogExchange(kDirectionReceived, Report(0xFF, 0, 0));
    ASSERT_EQ(shell.logLines.size(), 2u);
    EXPECT_EQ(shell.logLines[1], "     0.512 < CMD:FF OFFSET:0000 LEN:00");
}

TEST_F(LogExchangeTest, DeviceInfoReadsAreLeftOutButTheirStatusesAreNot) {
    LogExchange(kDirectionSent, Report(0x01, 0, 0));
    LogExchange(kDirectionReceived, Report(0x81, 0, 32));
    // A refusal carries its own command byte, 0xFD instead of 0x81, so a failed read still leaves
    // a trace.
    LogExchange(kDirectionReceived, Report(0xFD, 0, 0));
    ASSERT_EQ(shell.logLines.size(), 1u);
    EXPECT_EQ(shell.logLines[0], "     0.000 < CMD:FD OFFSET:0000 LEN:00");
}

}  // namespace
