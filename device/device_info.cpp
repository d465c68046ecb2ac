/*
 * Translates between the controller's 33-byte record and the values the program uses. The getters
 * decode fields at fixed offsets, MakeDeviceInfo fills the same layout from separate values, and
 * ReadDeviceInfoRecord gets a record over the link. The name comes out in two forms, raw bytes for
 * comparing and UTF-8 for showing. No state is kept here, so a record can be examined at any time.
 */
#include "device/device_info.h"

#include <array>

#include "base/utf8.h"
#include "link/byte_order.h"
#include "link/commands.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

constexpr std::size_t kAppVersionByte = 0;
constexpr std::size_t kSerialNumberByte = 2;
constexpr std::size_t kBootVersionByte = 6;
constexpr std::size_t kProductCodeByte = 8;
constexpr std::size_t kTypeCodeByte = 9;
// With the name starting here, kNameBytes comes to 33 - 10 - 1 = 22.
constexpr std::size_t kNameByte = 10;
// Byte 32 always stays 0: the name ends within the record.
constexpr std::size_t kNameBytes = kDeviceInfoSize - kNameByte - 1;

constexpr uint8_t kReadDeviceInfoCommand = 1;

// Unicode code points of Windows-1251 bytes 0x80 to 0xBF (0 where the code
// page leaves the byte undefined); 0xC0 to 0xFF are U+0410 to U+044F.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

// The character a name byte stands for, as UTF-8.
void AppendNameByte(std::string& text, uint8_t byte) {
    // Bytes from 0xC0 up are taken before the table is consulted, which keeps its index within 0
    // to 63. Byte 0xB9 has index 57 and gives U+2116; byte 0x98 has index 24, finds 0 there and
    // becomes '?', as 0x7F does.
    if (byte >= 0x20 && byte < 0x7F) {
        text += static_cast<char>(byte);
    } else if (byte >= 0xC0) {
        AppendUtf8(text, 0x0410 + (byte - 0xC0));
    } else if (byte >= 0x80 && kCp1251High[byte - 0x80] != 0) {
        AppendUtf8(text, kCp1251High[byte - 0x80]);
    } else {
        // Control characters (and the one undefined byte) would disturb the
        // log and the status line.
        text += '?';
    }
}

// Versions are stored in hundredths: 215 splits into 2 here and 15 in VersionHundredths.
unsigned VersionWhole(uint16_t version) {
    return version / 100u;
}

// The remainder has no leading zero: 205 gives 5, so any padding is up to the format text.
unsigned VersionHundredths(uint16_t version) {
    return version % 100u;
}

}  // namespace

uint16_t InfoAppVersion(const DeviceInfo& info) {
    return GetLe16(&info[kAppVersionByte]);
}

uint32_t InfoSerialNumber(const DeviceInfo& info) {
    return GetLe32(&info[kSerialNumberByte]);
}

uint16_t InfoBootVersion(const DeviceInfo& info) {
    return GetLe16(&info[kBootVersionByte]);
}

uint8_t InfoProductCode(const DeviceInfo& info) {
    return info[kProductCodeByte];
}

uint8_t InfoTypeCode(const DeviceInfo& info) {
    return info[kTypeCodeByte];
}

std::string InfoRawName(const DeviceInfo& info) {
    std::string name;
    // The size check ends the loop even when a received record has no zero after its name.
    for (std::size_t i = kNameByte; i < info.size() && info[i] != 0; ++i) {
        name += static_cast<char>(info[i]);
    }
    return name;
}

std::string InfoDisplayName(const DeviceInfo& info) {
    std::string name;
    // Stops at the same byte as InfoRawName, but the result can be longer, since one name byte may
    // take up to three bytes in UTF-8.
    for (std::size_t i = kNameByte; i < info.size() && info[i] != 0; ++i) {
        AppendNameByte(name, info[i]);
    }
    return name;
}

DeviceInfo MakeDeviceInfo(uint16_t appVersion, uint32_t serialNumber, uint16_t bootVersion,
                          uint8_t productCode, uint8_t typeCode, const std::string& name) {
    // Starts as all zeros, so a name shorter than its field is already terminated.
    DeviceInfo info{};
    PutLe16(&info[kAppVersionByte], appVersion);
    PutLe32(&info[kSerialNumberByte], serialNumber);
    PutLe16(&info[kBootVersionByte], bootVersion);
    info[kProductCodeByte] = productCode;
    info[kTypeCodeByte] = typeCode;
    // A longer name is cut after 22 bytes; the last one lands at index 31 and byte 32 keeps its
    // zero.
    for (std::size_t i = 0; i < name.size() && i < kNameBytes; ++i) {
        info[kNameByte + i] = static_cast<uint8_t>(name[i]);
    }
    return info;
}

void PrintDeviceInfo(const DeviceInfo& info) {
    LogLine(SelectText(kTextInfoName), InfoDisplayName(info).c_str());
    // The type behind uint32_t differs between platforms; the cast gives the format one fixed
    // argument type.
    LogLine(SelectText(kTextInfoSerial), static_cast<unsigned long>(InfoSerialNumber(info)));
    const uint16_t boot = InfoBootVersion(info);
    LogLine(SelectText(kTextInfoBootVersion), VersionWhole(boot), VersionHundredths(boot));
    const uint16_t app = InfoAppVersion(info);
    // An application version of 0 means that no application is present, so a line saying so
    // replaces the number.
    if (app != 0) {
        LogLine(SelectText(kTextInfoAppVersion), VersionWhole(app), VersionHundredths(app));
    } else {
        LogLine("%s", SelectText(kTextInfoNoApp));
    }
}

LinkResult ReadDeviceInfoRecord(DeviceInfo& info) {
    return ReadCommand(kReadDeviceInfoCommand, 0, info);
}
