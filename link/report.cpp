/*
 * Computes the report's checksum and reads or writes its offset in place; setting the offset
 * leaves byte 37 stale until ReportChecksum is stored there again.
 */
#include "link/report.h"

#include "link/byte_order.h"

uint8_t LinkChecksum(uint8_t initial, std::span<const uint8_t> bytes) {
    uint8_t value = initial;
    for (const uint8_t byte : bytes) {
        const uint8_t t = static_cast<uint8_t>(value ^ byte);
        // The cast drops the top bit, so the test below reads t: 0x80 gives 0x00, then 0x21.
        value = static_cast<uint8_t>(t << 1);
        // One step of the x^8 + x^5 + 1 register: feed back the bit shifted out.
        if ((t & 0x80) != 0) {
            value = static_cast<uint8_t>(value ^ 0x21);
        }
    }
    return value;
}

uint8_t ReportChecksum(const LinkReport& report) {
    return LinkChecksum(0, std::span(report).subspan(kCommandByte, kChecksumByte - kCommandByte));
}

uint16_t ReportOffset(const LinkReport& report) {
    return GetLe16(report.data() + kOffsetByte);
}

void SetReportOffset(LinkReport& report, uint16_t offset) {
    PutLe16(report.data() + kOffsetByte, offset);
}
