// Firmware files for tests: ".LDR" images built from their fields, and a
// scratch folder that removes itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct LdrFields {
    uint32_t serialNumber = 0;
    uint16_t appVersion = 123;
    uint8_t productCode = 1;
    uint8_t typeCode = 2;
};

// Header, data and the CRC-16 of both, low byte first.
std::vector<uint8_t> MakeLdr(const LdrFields& fields, const std::vector<uint8_t>& data);
// The 32 bytes 00 01 ... 1F.
std::vector<uint8_t> CountingData();
// The 42-byte sample: version 1.23, product 1, type 2, data 00..1F, CRC 74 59.
std::vector<uint8_t> SampleFile42();

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes `bytes` to `name` (folders created as needed); returns the full path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::filesystem::path path_;
};
