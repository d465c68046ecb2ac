// Sample firmware files: the CRC, the layout, and the make_ldr tool.
#include "sim/ldr_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks the firmware file builder in memory and then the make_ldr program that writes such files
// to disk. Both give the same layout: 8 header bytes, the data, and a CRC-16 over everything
// before it, stored low byte first. The tests compute that CRC with the library's own function, so
// its fixed check values are tested separately.
uint16_t Crc(const std::string& text) {
    return sim::LdrCrc16(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(LdrFile, CrcGivesTheCheckValues) {
    EXPECT_EQ(Crc("123456789"), 0x31C3);
    EXPECT_EQ(Crc("abc"), 0x9DD6);
    // A single 1 bit yields the polynomial itself, 0x1021, and the zero byte below yields 0
    // because the calculation starts from 0.
    EXPECT_EQ(Crc(std::string(1, '\x01')), 0x1021);
    EXPECT_EQ(Crc(std::string(1, '\xFF')), 0x1EF0);
    EXPECT_EQ(Crc(std::string(1, '\0')), 0);
}

TEST(LdrFile, BuildsTheAcceptedFortyTwoByteFile) {
    sim::LdrContents contents;
    contents.appVersion = 123;
    for (uint8_t i = 0; i < 32; ++i) {
        contents.data.push_back(i);
    }
    const std::vector<uint8_t> file = sim::BuildLdrFile(contents);
    // 8 header bytes, 32 of data and 2 of CRC. Product and type were not set, so the 1 and 2 in
    // the header are defaults.
    ASSERT_EQ(file.size(), 42u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x7B, 0x00, 0x01, 0x02}));
    EXPECT_EQ(file[40], 0x74);
    EXPECT_EQ(file[41], 0x59);

    contents.corruptCrc = true;
    const std::vector<uint8_t> corrupt = sim::BuildLdrFile(contents);
    // The CRC is worked out again over the first 40 bytes, so a match would mean that the flag had
    // no effect.
    EXPECT_NE(corrupt[40] | (corrupt[41] << 8), sim::LdrCrc16(corrupt.data(), 40));
}

TEST(LdrFile, SizeLimitAndMarkedData) {
    sim::LdrContents contents;
    contents.data.resize(sim::kLdrMaxDataSize);
    // The limit applies to the data: 8182 bytes and the 10 around them make 8192. One byte more
    // gives an empty result instead of a file.
    EXPECT_EQ(sim::BuildLdrFile(contents).size(), 8192u);
    contents.data.push_back(0);
    EXPECT_TRUE(sim::BuildLdrFile(contents).empty());

    const std::vector<uint8_t> data = sim::MarkedFirmwareData(0x0182, 100);
    ASSERT_EQ(data.size(), 100u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "TFAP");
    EXPECT_EQ(data[4], 0x82);
    EXPECT_EQ(data[5], 0x01);
    // The stated length includes the mark itself. The 8000 below needs both length bytes.
    EXPECT_EQ(data[6], 100);
    EXPECT_EQ(data[7], 0);
    EXPECT_EQ(sim::MarkedFirmwareData(1, 8000)[6] | (sim::MarkedFirmwareData(1, 8000)[7] << 8),
              8000);
}

TEST(MakeLdr, WritesTheFileItIsAskedFor) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "make_ldr_test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "sample.LDR";
    const std::string command = std::string(MAKE_LDR_PATH) +
                                " --serial 0x01020304 --version 1.30 --product 5 --type 6"
                                " --size 20 " +
                                path.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> file = ReadFile(path);
    // 8 + 20 + 2 bytes. Version 1.30 is stored as 130, in the header and again in the mark that
    // opens the data.
    ASSERT_EQ(file.size(), 30u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 14),
              (std::vector<uint8_t>{4, 3, 2, 1, 130, 0, 5, 6, 'T', 'F', 'A', 'P', 130, 0}));
    EXPECT_EQ(file[28] | (file[29] << 8), sim::LdrCrc16(file.data(), 28));

    const std::string explicitData =
        std::string(MAKE_LDR_PATH) + " --corrupt --data 00ff10 " + path.string();
    ASSERT_EQ(std::system(explicitData.c_str()), 0);
    const std::vector<uint8_t> corrupt = ReadFile(path);
    // Three data bytes, given as hex digits, make 8 + 3 + 2 = 13; the longer file from the first
    // run has been replaced.
    ASSERT_EQ(corrupt.size(), 13u);
    EXPECT_EQ(corrupt[8], 0x00);
    EXPECT_EQ(corrupt[9], 0xFF);
    EXPECT_EQ(corrupt[10], 0x10);
    EXPECT_NE(corrupt[11] | (corrupt[12] << 8), sim::LdrCrc16(corrupt.data(), 11));

    // One byte above the limit of 8182. The tool has to report this through its exit code, as its
    // error text is discarded.
    const std::string tooBig =
        std::string(MAKE_LDR_PATH) + " --size 8183 " + path.string() + " 2>/dev/null";
    EXPECT_NE(std::system(tooBig.c_str()), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
