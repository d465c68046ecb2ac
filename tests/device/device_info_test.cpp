/*
 * Checks how a controller's identification record is decoded and printed. Records are built byte
 * by byte, either by hand or with MakeInfo, then read through the Info... accessors or printed
 * into a shell recorder whose log is compared line by line. The raw name and the displayed name
 * are checked apart, because the first must keep the controller's bytes and the second must be
 * readable text.
 */
#include "device/device_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/device/shell_recorder.h"
#include "tests/texts/language_guard.h"
#include "texts/language.h"

namespace {

// Writes the layout the accessors read: application version at 0, serial number at 2, boot version
// at 6, name at 10. Bytes 8 and 9, the product and type codes, stay zero, and a name longer than
// 22 bytes is cut.
DeviceInfo MakeInfo(uint16_t app, uint32_t serial, uint16_t boot, const std::string& name) {
    DeviceInfo info{};
    info[0] = static_cast<uint8_t>(app);
    info[1] = static_cast<uint8_t>(app >> 8);
    // Lowest byte first: serial 0x78563412 is stored as 12 34 56 78.
    for (int i = 0; i < 4; ++i) {
        info[2 + i] = static_cast<uint8_t>(serial >> (8 * i));
    }
    info[6] = static_cast<uint8_t>(boot);
    info[7] = static_cast<uint8_t>(boot >> 8);
    std::memcpy(&info[10], name.data(), std::min<std::size_t>(name.size(), 22));
    return info;
}

TEST(DeviceInfo, FieldsAreLittleEndianAtTheirPositions) {
    DeviceInfo info{};
    // 7B 00 is 123 and 2C 01 is 0x012C, or 300. The zeros left after "ABC" end the name.
    const std::vector<uint8_t> answer = {0x7B, 0x00, 0x02, 0x00, 0x00, 0x00, 0x2C,
                                         0x01, 0x05, 0x06, 'A',  'B',  'C'};
    std::copy(answer.begin(), answer.end(), info.begin());
    EXPECT_EQ(InfoAppVersion(info), 123);
    EXPECT_EQ(InfoSerialNumber(info), 2u);
    EXPECT_EQ(InfoBootVersion(info), 300);
    EXPECT_EQ(InfoProductCode(info), 5);
    EXPECT_EQ(InfoTypeCode(info), 6);
    EXPECT_EQ(InfoRawName(info), "ABC");

    // Values with the top bit set show that the fields are read as unsigned: FF FF must give
    // 65535, not -1. Just the first eight bytes are replaced.
    const std::vector<uint8_t> high = {0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x01, 0x80};
    std::copy(high.begin(), high.end(), info.begin());
    EXPECT_EQ(InfoAppVersion(info), 65535);
    EXPECT_EQ(InfoSerialNumber(info), 0x78563412u);
    EXPECT_EQ(InfoBootVersion(info), 0x8001);
}

TEST(DeviceInfo, NameFillingAllPlacesEndsAtTheRecord) {
    // 22 letters leave no zero byte after the name, so reading has to stop at the end of the
    // record by itself.
    DeviceInfo info = MakeInfo(0, 0, 0, std::string(22, 'N'));
    EXPECT_EQ(InfoRawName(info), std::string(22, 'N'));
    EXPECT_EQ(InfoDisplayName(info), std::string(22, 'N'));
    // An answer of ten bytes leaves the name empty.
    EXPECT_EQ(InfoRawName(MakeInfo(1, 2, 3, "")), "");
}

struct NameCase {
    std::vector<uint8_t> bytes;
    const char* shown;
};

TEST(DeviceInfo, DisplayNameConvertsWindows1251AndHidesControlCharacters) {
    const std::vector<NameCase> cases = {
        {{'Q', 'O', 'R', '-', 'Z', 'U', 'M', 'E', 'K', '-', 'A', 'P', 'P', 'L'}, "QOR-ZUMEK-APPL"},
        {{' ', '~', '%', 's'}, " ~%s"},
        {{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, "Привет"},
        {{0xC0, 0xDF, 0xE0, 0xFF}, "АЯая"},
        {{0xA8, 0xB8, 0xB9, 0x88, 0x85, 0xAB, 0xBB}, "Ёё№€…«»"},
        {{0x80, 0xA5, 0xB4, 0xA1, 0xA2}, "ЂҐґЎў"},
        {{'A', 0x01, 'B', 0x09, 0x0A, 0x1F, 0x7F, 'C'}, "A?B????C"},
        // 0x98 is the one byte that Windows-1251 leaves undefined.
        {{'x', 0x98, 'y'}, "x?y"},
    };
    for (const NameCase& c : cases) {
        DeviceInfo info{};
        // The bytes go straight to the name's place at offset 10; the zeros around them end the
        // name and leave the other fields empty.
        std::copy(c.bytes.begin(), c.bytes.end(), info.begin() + 10);
        EXPECT_EQ(InfoDisplayName(info), c.shown);
        // The comparison with the signature keeps to the bytes themselves.
        EXPECT_EQ(InfoRawName(info), std::string(c.bytes.begin(), c.bytes.end()));
    }
}

struct PrintCase {
    int32_t language;
    DeviceInfo info;
    std::vector<std::string> lines;
};

TEST(DeviceInfo, PrintDeviceInfoWritesFourPaddedLines) {
    LanguageGuard guard;
    // Versions are hundredths, so 5 prints as 0.05 and 65535 as 655.35. Zero means "not loaded"
    // for the application alone; a boot version of zero prints as 0.00. The name "100%s" must come
    // out unchanged, which shows it is not used as a format string.
    const std::vector<PrintCase> cases = {
        {kLanguageRussian,
         MakeInfo(0, 2, 100, "QOR-ZUMEK-BOOT"),
         {"Контроллер        \"QOR-ZUMEK-BOOT\"", "Серийный номер    2", "Версия загрузчика 1.00",
          "Версия приложения (Приложение не загружено)"}},
        {kLanguageEnglish,
         MakeInfo(0, 2, 100, "QOR-ZUMEK-BOOT"),
         {"Controller          \"QOR-ZUMEK-BOOT\"", "The serial number   2",
          "Boot version        1.00", "Application version (application is not loaded)"}},
        {kLanguageRussian,
         MakeInfo(1, 4294967295u, 5, "A"),
         {"Контроллер        \"A\"", "Серийный номер    4294967295", "Версия загрузчика 0.05",
          "Версия приложения 0.01"}},
        {kLanguageEnglish,
         MakeInfo(100, 0, 123, "100%s"),
         {"Controller          \"100%s\"", "The serial number   0", "Boot version        1.23",
          "Application version 1.00"}},
        {kLanguageEnglish,
         MakeInfo(65535, 7, 65535, ""),
         {"Controller          \"\"", "The serial number   7", "Boot version        655.35",
          "Application version 655.35"}},
        {kLanguageRussian,
         MakeInfo(65535, 7, 0, "\xCF\xF0"),
         {"Контроллер        \"Пр\"", "Серийный номер    7", "Версия загрузчика 0.00",
          "Версия приложения 655.35"}},
    };
    for (const PrintCase& c : cases) {
        // A new recorder for each case, so the log holds the lines of that case alone.
        DeviceShellRecorder shell;
        // Must come before the printing: PrintDeviceInfo takes no language and uses the one
        // currently set.
        SetLanguageIndex(c.language);
        PrintDeviceInfo(c.info);
        EXPECT_EQ(shell.log, c.lines);
        // Printing adds to the log and must not clear what is already shown there.
        EXPECT_EQ(shell.logClears, 0);
    }
}

}  // namespace
