/*
 * Pins the byte layout and checksum of a link report to fixed values. A local builder fills
 * requests field by field, and the tests compare the checksum and offset helpers with worked
 * numbers, so a change made to writing and reading alike still fails here.
 */
#include "link/report.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Leaves the checksum byte at zero. The copy loop follows data.size() alone, so callers pass no
// more than the report holds.
LinkReport Request(uint8_t command, uint16_t offset, std::vector<uint8_t> data) {
    LinkReport report{};
    report[kReportIdByte] = kReportId;
    report[kCommandByte] = command;
    SetReportOffset(report, offset);
    report[kLengthByte] = static_cast<uint8_t>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        report[kDataByte + i] = data[i];
    }
    return report;
}

TEST(LinkChecksum, WorkedReports) {
    struct Case {
        LinkReport report;
        uint8_t checksum;
    };
    const Case cases[] = {
        {Request(0x01, 0, {}), 0x67},              // read command 1
        {Request(0x83, 0, {}), 0xBC},              // reset
        {Request(0x82, 0x1234, {1, 2, 3}), 0xF5},  // firmware chunk
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportChecksum(c.report), c.checksum) << "command " << int(c.report[1]);
    }
}

TEST(LinkChecksum, SingleBytesTakeOneShiftEach) {
    // A CRC-8 over x^8 + x^5 + 1 (eight shifts per byte) gives other values.
    const struct {
        uint8_t byte;
        uint8_t checksum;
    } cases[] = {{0x01, 0x02}, {0x80, 0x21}, {0x81, 0x23}, {0xFF, 0xDF}, {0x00, 0x00}};
    // A byte is XORed in and shifted left once, with 0x21 XORed in when a bit falls out: 0x81
    // becomes 0x02, then 0x23.
    for (const auto& c : cases) {
        EXPECT_EQ(LinkChecksum(0, std::span(&c.byte, 1)), c.checksum) << "byte " << int(c.byte);
    }
}

TEST(LinkChecksum, EmptySequenceGivesTheInitialValue) {
    EXPECT_EQ(LinkChecksum(0x5A, {}), 0x5A);
    // From a start value of 0, zero bytes never set a bit, so the result stays 0.
    const LinkReport zeros{};
    EXPECT_EQ(ReportChecksum(zeros), 0);
}

TEST(LinkChecksum, CoversDataBeyondTheLengthButNotReportIdOrChecksum) {
    LinkReport a = Request(0x82, 0, {1, 2, 3});
    LinkReport b = a;
    b[kDataByte + 20] = 0x55;  // past the three counted bytes
    EXPECT_NE(ReportChecksum(a), ReportChecksum(b));

    LinkReport c = a;
    c[kReportIdByte] = 2;
    c[kChecksumByte] = 0x99;
    EXPECT_EQ(ReportChecksum(a), ReportChecksum(c));
}

TEST(LinkReport, OffsetIsLittleEndian) {
    LinkReport report{};
    SetReportOffset(report, 0x1234);
    EXPECT_EQ(report[2], 0x34);
    EXPECT_EQ(report[3], 0x12);
    EXPECT_EQ(ReportOffset(report), 0x1234);
    SetReportOffset(report, 0xFFFF);
    EXPECT_EQ(ReportOffset(report), 0xFFFF);
}

}  // namespace
