/*
 * Builds and reads the fixed-layout reports byte by byte, so the result doesn't depend on the
 * host's byte order. Answers start zeroed, get their fields, and are sealed last, because the
 * checksum covers the fields.
 */
#include "sim/sim_report.h"

namespace sim {

// Starting from 0, a byte 0x01 gives 0x02, while 0x80 shifts out its top bit and leaves 0x21. Byte
// 0 and the checksum byte itself stay out of the sum.
uint8_t ReportChecksum(const Report& report) {
    uint8_t value = 0;
    for (std::size_t i = 1; i < kChecksumAt; ++i) {
        const uint8_t t = value ^ report[i];
        value = static_cast<uint8_t>(t << 1);
        if (t & 0x80) {
            value ^= 0x21;
        }
    }
    return value;
}

void SealReport(Report& report) {
    report[0] = kReportId;
    report[kChecksumAt] = ReportChecksum(report);
}

uint16_t GetLe16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t GetLe32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void PutLe16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

uint16_t ReportOffset(const Report& report) {
    return GetLe16(&report[kOffsetAt]);
}

void SetReportOffset(Report& report, uint16_t offset) {
    PutLe16(&report[kOffsetAt], offset);
}

// Needs no sealing: zeros in bytes 1 to 36 give checksum 0, which is already there.
Report EmptyAnswer() {
    Report answer{};
    answer[0] = kReportId;
    return answer;
}

Report StatusAnswer(const Report& request, uint8_t status) {
    Report answer{};
    answer[kCommandAt] = status;
    SetReportOffset(answer, ReportOffset(request));
    SealReport(answer);
    return answer;
}

}  // namespace sim
