// The firmware file loader on arbitrary files of up to 9000 bytes.
//
// Input: byte 0 flags, bytes 1-4 the controller's serial number (LE), the
// rest the file.
//   flag 0x01: put the right CRC into the file's last two bytes first, so
//              that files of every shape get past the CRC check;
//   flag 0x02: the controller has the serial number the file names;
//   flag 0x04: English texts.
// Checks: the loader accepts exactly the files that are longer than 10
// bytes, at most 8192 bytes and carry the CRC-16/XMODEM of all but their
// last two bytes there (low byte first), and gives the first of these
// reasons a refused file breaks; the refusal's box is one box, an acceptance
// shows none; an accepted file is in the image byte for byte with zeros
// after it, and its fit to the controller is the first of serial number
// (0 fits any), product and type that differs. AddressSanitizer sees every read outside a buffer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "device/firmware_file.h"
#include "tests/fuzz/fuzz_shell.h"
#include "texts/language.h"

namespace {

constexpr std::size_t kLargestFile = 9000;

// CRC-16/XMODEM bit by bit, apart from the loader's byte-wise form.
uint16_t ReferenceCrc16(const std::vector<uint8_t>& bytes, std::size_t count) {
    uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                      : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

uint32_t FileSerial(const std::vector<uint8_t>& file) {
    return static_cast<uint32_t>(file[0]) | static_cast<uint32_t>(file[1]) << 8 |
           static_cast<uint32_t>(file[2]) << 16 | static_cast<uint32_t>(file[3]) << 24;
}

// What the loader should say of `file`; a scratch file is always readable.
FileRefusal ExpectedRefusal(const std::vector<uint8_t>& file) {
    const std::size_t size = file.size();
    if (size <= 10 || size > 8192) {
        return FileRefusal::kBadSize;
    }
    const uint16_t stored = static_cast<uint16_t>(file[size - 2] | (file[size - 1] << 8));
    if (ReferenceCrc16(file, size - 2) != stored) {
        return FileRefusal::kDamaged;
    }
    return FileRefusal::kNone;
}

DeviceInfo ControllerWithSerial(uint32_t serial) {
    DeviceInfo info{};
    info[0] = 0x7B;  // application version 1.23
    for (int i = 0; i < 4; ++i) {
        info[2 + i] = static_cast<uint8_t>(serial >> (8 * i));
    }
    info[6] = 100;  // boot loader 1.00
    info[8] = 1;    // product
    info[9] = 2;    // type
    const std::string name = "QOR-ZUMEK-BOOT";
    std::copy(name.begin(), name.end(), info.begin() + 10);
    return info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzShell& shell = InstalledFuzzShell();
    InputReader input(data, size);
    const uint8_t flags = input.Byte();
    uint32_t deviceSerial = input.Le32();
    std::vector<uint8_t> file = input.Bytes(kLargestFile);

    if ((flags & 0x01) != 0 && file.size() >= 3) {
        const uint16_t crc = ReferenceCrc16(file, file.size() - 2);
        file[file.size() - 2] = static_cast<uint8_t>(crc);
        file[file.size() - 1] = static_cast<uint8_t>(crc >> 8);
    }
    if ((flags & 0x02) != 0 && file.size() >= 4) {
        deviceSerial = FileSerial(file);
    }
    SetLanguageIndex((flags & 0x04) != 0 ? kLanguageEnglish : kLanguageRussian);

    static const std::string path = ScratchFile("firmware.LDR");
    WriteScratchFile(path, file);
    shell.Clear();
    const FirmwareLoad load = LoadFirmwareFile(path);

    const std::string what = "file of " + std::to_string(file.size()) +
                             " bytes, controller serial " + std::to_string(deviceSerial) + ": " +
                             HexBytes(file);
    const FileRefusal expected = ExpectedRefusal(file);
    FUZZ_CHECK(load.refusal == expected,
               "refusal " + std::to_string(static_cast<int>(load.refusal)) + ", expected " +
                   std::to_string(static_cast<int>(expected)) + ": " + what);
    FUZZ_CHECK(shell.boxes == 0, "the loader showed a box: " + shell.lastBox);
    if (load.refusal != FileRefusal::kNone) {
        FUZZ_CHECK(shell.logLines == 0, "a refused file was logged: " + what);
        FUZZ_CHECK(!FileRefusalText(load.refusal, path).empty(), "a refusal has no text: " + what);
        return 0;
    }
    FUZZ_CHECK(shell.logLines == 3,
               "an accepted file logged " + std::to_string(shell.logLines) + " lines");

    const FirmwareImage& image = load.image;
    FUZZ_CHECK(image.size == file.size(), "image size " + std::to_string(image.size) + ", " + what);
    FUZZ_CHECK(std::equal(file.begin(), file.end(), image.bytes.begin()),
               "the image differs from the file: " + what);
    FUZZ_CHECK(std::all_of(image.bytes.begin() + file.size(), image.bytes.end(),
                           [](uint8_t b) { return b == 0; }),
               "bytes of an earlier file after the end of " + what);
    FUZZ_CHECK(std::equal(image.header.begin(), image.header.end(), file.begin()),
               "the header is not the file's first 8 bytes: " + what);
    // The controller is product 1, type 2.
    const uint32_t serial = FileSerial(file);
    const ImageFit expectedFit = serial != 0 && serial != deviceSerial
                                     ? ImageFit::kOtherSerialNumber
                                 : file[6] != 1 ? ImageFit::kOtherProduct
                                 : file[7] != 2 ? ImageFit::kOtherType
                                                : ImageFit::kFits;
    const ImageFit fit = CheckImageFits(image.header, ControllerWithSerial(deviceSerial));
    FUZZ_CHECK(fit == expectedFit, "fit " + std::to_string(static_cast<int>(fit)) + ", expected " +
                                       std::to_string(static_cast<int>(expectedFit)) + ": " + what);
    return 0;
}
