// The 38-byte feature report as the virtual controller sees it, with the
// checksum and the little-endian helpers the model needs. Kept apart from the
// program's own link code on purpose: the model must not share the code it
// is there to test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

inline constexpr std::size_t kReportSize = 38;
inline constexpr std::size_t kDataSize = 32;
inline constexpr std::size_t kCommandAt = 1;
inline constexpr std::size_t kOffsetAt = 2;
inline constexpr std::size_t kLengthAt = 4;
inline constexpr std::size_t kDataAt = 5;
inline constexpr std::size_t kChecksumAt = 37;
inline constexpr uint8_t kReportId = 1;

inline constexpr uint8_t kAnswerSuccess = 0xFF;
inline constexpr uint8_t kAnswerBadParameters = 0xFE;
inline constexpr uint8_t kAnswerFailed = 0xFD;

using Report = std::array<uint8_t, kReportSize>;

// 8-bit checksum over bytes 1..36: one shift of the x^8 + x^5 + 1 register per byte.
uint8_t ReportChecksum(const Report& report);
// Report ID 1 and the checksum byte filled in.
void SealReport(Report& report);

uint16_t GetLe16(const uint8_t* bytes);
uint32_t GetLe32(const uint8_t* bytes);
void PutLe16(uint8_t* bytes, uint16_t value);
void PutLe32(uint8_t* bytes, uint32_t value);

uint16_t ReportOffset(const Report& report);
void SetReportOffset(Report& report, uint16_t offset);

// The report of a poll with nothing to say yet: all zero but the report ID.
Report EmptyAnswer();
// A sealed status answer (0xFD, 0xFE, 0xFF) echoing the request's offset.
Report StatusAnswer(const Report& request, uint8_t status);

}  // namespace sim
