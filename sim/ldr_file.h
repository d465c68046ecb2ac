// Sample firmware files (".LDR") for tests, benchmarks and the demo.
//
//  bytes 0-3   serial number, little-endian (0: any controller)
//  bytes 4-5   application version, little-endian (123 is 1.23)
//  byte 6      product code
//  byte 7      type code
//  bytes 8..   firmware data
//  last 2      CRC-16/XMODEM of everything before them, low byte first
//
// Files are at most 8192 bytes. By convention the data of a sample file
// starts with "TFAP", the application version and the length of the data
// (both little-endian), so that the virtual controller knows which version it
// runs once the data is written, and whether all of it arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

inline constexpr std::size_t kLdrMaxFileSize = 8192;
inline constexpr std::size_t kLdrHeaderSize = 8;
inline constexpr std::size_t kLdrCrcSize = 2;
inline constexpr std::size_t kLdrMaxDataSize = kLdrMaxFileSize - kLdrHeaderSize - kLdrCrcSize;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR.
uint16_t LdrCrc16(const uint8_t* bytes, std::size_t count);

struct LdrContents {
    uint32_t serialNumber = 0;
    uint16_t appVersion = 0;
    uint8_t productCode = 1;
    uint8_t typeCode = 2;
    std::vector<uint8_t> data;
    bool corruptCrc = false;  // store a CRC that does not match
};

// Firmware data of `size` bytes: the "TFAP" mark, the version, the size, then
// a counting pattern. Shorter sizes cut the mark.
std::vector<uint8_t> MarkedFirmwareData(uint16_t appVersion, std::size_t size);

// The whole file; empty when the data does not fit in 8192 bytes.
std::vector<uint8_t> BuildLdrFile(const LdrContents& contents);

// False when the file cannot be written.
bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace sim
