/*
 * Builds sample firmware images in memory and writes them to disk. MarkedFirmwareData supplies the
 * payload, and BuildLdrFile puts the header before it and the CRC after it. Multi-byte values are
 * stored byte by byte, low byte first, so the result does not depend on the host's byte order.
 */
#include "sim/ldr_file.h"

#include <cstdio>

namespace sim {

uint16_t LdrCrc16(const uint8_t* bytes, std::size_t count) {
    uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each byte enters at the top and is shifted out bit by bit. The single byte 0x01 gives
        // 0x0100, reaches 0x8000 after seven shifts, and the eighth yields 0x1021.
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

// Version 130 and size 1024 give the bytes 82 00 00 04 after the mark. Only the low 16 bits of the
// size are stored.
std::vector<uint8_t> MarkedFirmwareData(uint16_t appVersion, std::size_t size) {
    std::vector<uint8_t> data = {'T',
                                 'F',
                                 'A',
                                 'P',
                                 static_cast<uint8_t>(appVersion & 0xFF),
                                 static_cast<uint8_t>(appVersion >> 8),
                                 static_cast<uint8_t>(size & 0xFF),
                                 static_cast<uint8_t>((size >> 8) & 0xFF)};
    for (std::size_t i = data.size(); i < size; ++i) {
        // The pattern starts with 59 at index 8 and repeats every 256 bytes, as the cast keeps the
        // low 8 bits.
        data.push_back(static_cast<uint8_t>(i * 7 + 3));
    }
    // Matters only for sizes below 8, where the mark built above is longer than the data asked
    // for.
    data.resize(size);
    return data;
}

std::vector<uint8_t> BuildLdrFile(const LdrContents& contents) {
    if (contents.data.size() > kLdrMaxDataSize) {
        // A valid file has at least 10 bytes, header and CRC, so an empty result can only mean
        // failure.
        return {};
    }
    std::vector<uint8_t> file(kLdrHeaderSize);
    for (int i = 0; i < 4; ++i) {
        // Serial number 0x01020304 is stored as 04 03 02 01.
        file[i] = static_cast<uint8_t>((contents.serialNumber >> (8 * i)) & 0xFF);
    }
    file[4] = static_cast<uint8_t>(contents.appVersion & 0xFF);
    file[5] = static_cast<uint8_t>(contents.appVersion >> 8);
    file[6] = contents.productCode;
    file[7] = contents.typeCode;
    file.insert(file.end(), contents.data.begin(), contents.data.end());
    uint16_t crc = LdrCrc16(file.data(), file.size());
    if (contents.corruptCrc) {
        // XOR with a nonzero constant guarantees a mismatch, whatever the right CRC is.
        crc ^= 0xA5A5;
    }
    file.push_back(static_cast<uint8_t>(crc & 0xFF));
    file.push_back(static_cast<uint8_t>(crc >> 8));
    return file;
}

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes
    // buffered data, so its result can reveal a write error that fwrite did not. A failed write
    // can leave a partial file behind.
    return std::fclose(file) == 0 && written;
}

}  // namespace sim
