/*
 * Builds firmware images in memory and writes them to disk for tests to load. An image is an
 * 8-byte header, the data and a 2-byte CRC, so 32 data bytes give 42. MakeLdr takes its CRC from
 * FileCrc16, while SampleFile42 spells it out and so stays independent of that function. Paths
 * from Write last only as long as their ScratchFolder.
 */
#include "tests/device/test_files.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "device/firmware_file.h"

std::vector<uint8_t> MakeLdr(const LdrFields& fields, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> file;
    for (int i = 0; i < 4; ++i) {
        // Low byte first: serial 0x01020304 is stored as 04 03 02 01.
        file.push_back(static_cast<uint8_t>(fields.serialNumber >> (8 * i)));
    }
    file.push_back(static_cast<uint8_t>(fields.appVersion));
    file.push_back(static_cast<uint8_t>(fields.appVersion >> 8));
    file.push_back(fields.productCode);
    file.push_back(fields.typeCode);
    file.insert(file.end(), data.begin(), data.end());
    const uint16_t crc = FileCrc16(file);
    file.push_back(static_cast<uint8_t>(crc));
    file.push_back(static_cast<uint8_t>(crc >> 8));
    return file;
}

std::vector<uint8_t> CountingData() {
    std::vector<uint8_t> data(32);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    return data;
}

std::vector<uint8_t> SampleFile42() {
    std::vector<uint8_t> file = {0x00, 0x00, 0x00, 0x00, 0x7B, 0x00, 0x01, 0x02};
    const std::vector<uint8_t> data = CountingData();
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0x74);
    file.push_back(0x59);
    return file;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the six X in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tf_device_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder");
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (out == nullptr) {
        throw std::runtime_error("cannot write " + file.string());
    }
    // An empty vector may have a null data(), so fwrite is skipped and the file stays empty.
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    if (written != bytes.size()) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file.string();
}
