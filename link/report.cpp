#include "link/report.h"

uint8_t LinkChecksum(uint8_t initial, const uint8_t* bytes, std::size_t count) {
    uint8_t value = initial;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t t = static_cast<uint8_t>(value ^ bytes[i]);
        value = static_cast<uint8_t>(t << 1);
        // One step of the x^8 + x^5 + 1 register: feed back the bit shifted out.
        if ((t & 0x80) != 0) {
            value = static_cast<uint8_t>(value ^ 0x21);
        }
    }
    return value;
}

uint16_t ReportOffset(const LinkReport& report) {
    return static_cast<uint16_t>(report[kOffsetByte] | (report[kOffsetByte + 1] << 8));
}

void SetReportOffset(LinkReport& report, uint16_t offset) {
    report[kOffsetByte] = static_cast<uint8_t>(offset & 0xFF);
    report[kOffsetByte + 1] = static_cast<uint8_t>(offset >> 8);
}
