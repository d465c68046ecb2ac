/*
 * Loads a firmware file into memory, checks that it is intact and compares it with a controller.
 * LoadFirmwareFile opens the path and leaves the rest to LoadFirmwareFromDescriptor, which checks
 * the size, reads the bytes, checks the CRC and only then fills in the header and path.
 * CheckImageFits therefore needs the header of a load that was not refused. Refusals and misfits
 * travel as enum values, which FileRefusalText and ImageMisfitText turn into wording.
 */
#include "device/firmware_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "base/file_descriptor.h"
#include "base/sha256.h"
#include "base/text_format.h"
#include "base/utf8_path.h"
#include "device/file_access.h"
#include "link/byte_order.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// What the messages show of a path: the name and the extension, never the folder.
struct ShownName {
    std::string name;
    std::string extension;
};

ShownName ShownNameOf(const std::string& path) {
    const std::filesystem::path p = PathFromUtf8(path);
    // The extension keeps its dot: "unit.v2.ldr" splits into "unit.v2" and ".ldr", so the two
    // parts printed together give the whole name.
    return {Utf8OfPath(p.stem()), Utf8OfPath(p.extension())};
}

// Reasons without a wording of their own share one: an unreadable key reads as a bad signature.
// kNone would fall through to the CRC text, but FileRefusalText returns before asking for it.
LocalizedText RefusalText(FileRefusal refusal) {
    switch (refusal) {
        case FileRefusal::kUnopenable:
            return kTextFileOpenError;
        case FileRefusal::kBadSize:
            return kTextFileSizeError;
        case FileRefusal::kUnreadable:
            return kTextFileReadError;
        case FileRefusal::kOtherSha256:
            return kTextFileNotExpected;
        case FileRefusal::kUnsigned:
            return kTextFileUnsigned;
        case FileRefusal::kBadSignature:
        case FileRefusal::kKeyUnreadable:
            return kTextFileSignatureBad;
        case FileRefusal::kDamaged:
        case FileRefusal::kNone:
            break;
    }
    return kTextFileCrcError;
}

}  // namespace

// The header has its own field order, serial number first, so the offsets of the device record do
// not apply here.
uint32_t HeaderSerialNumber(const FirmwareHeader& header) {
    return GetLe32(&header[0]);
}

uint16_t HeaderAppVersion(const FirmwareHeader& header) {
    return GetLe16(&header[4]);
}

uint8_t HeaderProductCode(const FirmwareHeader& header) {
    return header[6];
}

uint8_t HeaderTypeCode(const FirmwareHeader& header) {
    return header[7];
}

// Handles all eight bits at once without a table: folding x with its upper half stands in for the
// bitwise loop. With crc 0 and byte 0x01, x stays 1 and the result is 0x1000 ^ 0x20 ^ 1 = 0x1021,
// the polynomial itself. The casts drop the bits that the int arithmetic carries beyond the type's
// width.
uint16_t FileCrc16Step(uint8_t byte, uint16_t crc) {
    uint8_t x = static_cast<uint8_t>((crc >> 8) ^ byte);
    x = static_cast<uint8_t>(x ^ (x >> 4));
    return static_cast<uint16_t>((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
}

// Bytes must be fed in file order; an empty span gives 0.
uint16_t FileCrc16(std::span<const uint8_t> bytes) {
    uint16_t crc = 0;
    for (const uint8_t byte : bytes) {
        crc = FileCrc16Step(byte, crc);
    }
    return crc;
}

FirmwareLoad LoadFirmwareFile(const std::string& path) {
    FileDescriptor file = OpenRegularFile(path);
    if (!file.IsOpen()) {
        FirmwareLoad load;
        load.refusal = FileRefusal::kUnopenable;
        return load;
    }
    return LoadFirmwareFromDescriptor(file.Get(), path);
}

FirmwareLoad LoadFirmwareFromDescriptor(int fd, const std::string& path) {
    FirmwareLoad load;
    // A file without a single data byte would start a gauge of maximum 0 and
    // an "update" that writes only the CRC: refused like an oversized one.
    const long long length = FileLength(fd);
    // Accepts lengths from 11 to 8192. The -1 of a failed FileLength is refused here too, before
    // the cast to an unsigned size, and the upper limit keeps the read within the image's buffer.
    if (length < 0 || length > static_cast<long long>(kFirmwareMaxSize) ||
        length <= static_cast<long long>(kFirmwareOverhead)) {
        load.refusal = FileRefusal::kBadSize;
        return load;
    }
    // A fresh image is zero past the file's end: the update sends 30 bytes
    // past the CRC.
    FirmwareImage& image = load.image;
    image.size = static_cast<uint32_t>(length);
    const std::size_t read = ReadUpTo(fd, image.bytes.data(), image.size);
    // Fewer bytes than measured means a read error or a file that has shrunk since.
    if (read != image.size) {
        load.refusal = FileRefusal::kUnreadable;
        return load;
    }

    // The CRC covers the header as well as the data: in a 100-byte file, bytes 0 to 97 are summed
    // and compared with bytes 98 (low) and 99 (high). The size check above keeps this subtraction
    // from wrapping.
    const std::size_t crcAt = image.size - 2;
    const uint16_t stored = GetLe16(&image.bytes[crcAt]);
    if (FileCrc16(std::span(image.bytes).first(crcAt)) != stored) {
        load.refusal = FileRefusal::kDamaged;
        return load;
    }

    std::copy_n(image.bytes.begin(), kFirmwareHeaderSize, image.header.begin());
    const ShownName shown = ShownNameOf(path);
    const uint16_t version = HeaderAppVersion(image.header);
    // Logged only once every check has passed, so a refused file adds no lines to the log.
    LogLine("%s", SelectText(kTextBannerUpdate));
    LogLine(SelectText(kTextUpdateFile), shown.name.c_str(), shown.extension.c_str());
    LogLine(SelectText(kTextUpdateFileVersion), version / 100u, version % 100u);
    image.path = path;
    return load;
}

std::string FileRefusalText(FileRefusal refusal, const std::string& path) {
    if (refusal == FileRefusal::kNone) {
        return {};
    }
    const ShownName shown = ShownNameOf(path);
    return FormatText(SelectText(RefusalText(refusal)), shown.name.c_str(),
                      shown.extension.c_str());
}

std::string ImageSha256(const FirmwareImage& image) {
    // Hashes only the file's own length; the zeros that fill the rest of the buffer would change
    // the digest.
    return FormatSha256(ComputeSha256(std::span(image.bytes).first(image.size)));
}

ImageFit CheckImageFits(const FirmwareHeader& header, const DeviceInfo& info) {
    const uint32_t serial = HeaderSerialNumber(header);
    // The serial number is compared first, so a file for serial 5 offered to controller 7 reports
    // that even when the product differs as well.
    if (serial != 0 && serial != InfoSerialNumber(info)) {
        return ImageFit::kOtherSerialNumber;
    }
    if (HeaderProductCode(header) != InfoProductCode(info)) {
        return ImageFit::kOtherProduct;
    }
    if (HeaderTypeCode(header) != InfoTypeCode(info)) {
        return ImageFit::kOtherType;
    }
    return ImageFit::kFits;
}

// kFits shares the wrong-product text, so callers must rule it out before asking for a message.
LocalizedText ImageMisfitText(ImageFit fit) {
    switch (fit) {
        case ImageFit::kOtherSerialNumber:
            return kTextFileSerialError;
        case ImageFit::kOtherType:
            return kTextWrongType;
        case ImageFit::kOtherProduct:
        case ImageFit::kFits:
            break;
    }
    return kTextWrongProduct;
}
