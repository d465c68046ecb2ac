// The 38-byte HID feature report that carries every command and answer, and
// its 8-bit checksum.
//
//  byte 0      report ID, always 1
//  byte 1      command byte (request: command, | 0x80 for a write; answer: kind)
//  bytes 2-3   offset, unsigned 16-bit little-endian
//  byte 4      length of the data, 0 to 32
//  bytes 5-36  data
//  byte 37     LinkChecksum(0, bytes 1..36)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kLinkReportSize = 38;
inline constexpr std::size_t kLinkDataSize = 32;
inline constexpr std::size_t kReportIdByte = 0;
inline constexpr std::size_t kCommandByte = 1;
inline constexpr std::size_t kOffsetByte = 2;
inline constexpr std::size_t kLengthByte = 4;
inline constexpr std::size_t kDataByte = 5;
inline constexpr std::size_t kChecksumByte = 37;
inline constexpr uint8_t kReportId = 1;

// Answer kinds that are statuses; they win over every other reading.
inline constexpr uint8_t kStatusSuccess = 0xFF;
inline constexpr uint8_t kStatusBadParameters = 0xFE;
inline constexpr uint8_t kStatusFailed = 0xFD;
inline constexpr uint8_t kWriteFlag = 0x80;

using LinkReport = std::array<uint8_t, kLinkReportSize>;

// One shift of the x^8 + x^5 + 1 register per byte (not a CRC-8).
uint8_t LinkChecksum(uint8_t initial, std::span<const uint8_t> bytes);
// What byte 37 of `report` must hold: LinkChecksum(0, bytes 1..36).
uint8_t ReportChecksum(const LinkReport& report);

// The offset field, bytes 2 and 3, low byte first.
uint16_t ReportOffset(const LinkReport& report);
void SetReportOffset(LinkReport& report, uint16_t offset);
