#include "device/firmware_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "link/byte_order.h"
#include "settings/language.h"
#include "settings/shell.h"

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

// What the messages show of a path: the name and the extension, never the folder.
struct ShownName {
    std::string name;
    std::string extension;
};

ShownName ShownNameOf(const std::string& path) {
    const std::filesystem::path p(path);
    return {p.stem().string(), p.extension().string()};
}

void ShowFileError(LocalizedText text, const ShownName& shown) {
    ShowError(SelectText(text), shown.name.c_str(), shown.extension.c_str());
}

// The file's length, or -1 when it cannot be told (not a regular file).
long long FileLength(std::FILE* file) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

}  // namespace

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

uint16_t FileCrc16Step(uint8_t byte, uint16_t crc) {
    uint8_t x = static_cast<uint8_t>((crc >> 8) ^ byte);
    x = static_cast<uint8_t>(x ^ (x >> 4));
    return static_cast<uint16_t>((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
}

uint16_t FileCrc16(std::span<const uint8_t> bytes) {
    uint16_t crc = 0;
    for (const uint8_t byte : bytes) {
        crc = FileCrc16Step(byte, crc);
    }
    return crc;
}

std::optional<FirmwareImage> LoadFirmwareFile(const std::string& path, const DeviceInfo& info) {
    const ShownName shown = ShownNameOf(path);

    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        ShowFileError(kTextFileOpenError, shown);
        return std::nullopt;
    }

    // A file without a single data byte would start a gauge of maximum 0 and
    // an "update" that writes only the CRC: refused like an oversized one.
    const long long length = FileLength(file.get());
    if (length < 0 || length > static_cast<long long>(kFirmwareMaxSize) ||
        length <= static_cast<long long>(kFirmwareOverhead)) {
        ShowFileError(kTextFileSizeError, shown);
        return std::nullopt;
    }
    // A fresh image is zero past the file's end: the update sends 30 bytes
    // past the CRC.
    FirmwareImage image;
    image.size = static_cast<uint32_t>(length);
    const std::size_t read = std::fread(image.bytes.data(), 1, image.size, file.get());
    file.reset();
    if (read != image.size) {
        ShowFileError(kTextFileReadError, shown);
        return std::nullopt;
    }

    const std::size_t crcAt = image.size - 2;
    const uint16_t stored = GetLe16(&image.bytes[crcAt]);
    if (FileCrc16(std::span(image.bytes).first(crcAt)) != stored) {
        ShowFileError(kTextFileCrcError, shown);
        return std::nullopt;
    }

    std::copy_n(image.bytes.begin(), kFirmwareHeaderSize, image.header.begin());
    const uint16_t version = HeaderAppVersion(image.header);
    LogLine("%s", SelectText(kTextBannerUpdate));
    LogLine(SelectText(kTextUpdateFile), shown.name.c_str(), shown.extension.c_str());
    LogLine(SelectText(kTextUpdateFileVersion), version / 100u, version % 100u);

    const uint32_t serial = HeaderSerialNumber(image.header);
    if (serial != 0 && serial != InfoSerialNumber(info)) {
        ShowError("%s", SelectText(kTextFileSerialError));
        return std::nullopt;
    }
    return image;
}
