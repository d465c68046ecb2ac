// The ".LDR" firmware file: an 8-byte header, the firmware data and a
// CRC-16 in the last two bytes (low byte first), at most 8192 bytes.
//  header bytes 0-3 serialNumber (LE, 0 = any controller), 4-5 appVersion
//  (LE), 6 productCode, 7 typeCode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "device/device_info.h"
#include "texts/texts.h"

inline constexpr std::size_t kFirmwareMaxSize = 8192;
inline constexpr std::size_t kFirmwareHeaderSize = 8;
// Header and CRC: a file must be longer than this to hold any firmware data.
inline constexpr std::size_t kFirmwareOverhead = 10;
// The update sends one block of 32 bytes more than the data: the CRC and the
// 30 bytes after it.
inline constexpr std::size_t kFirmwareTailSize = 30;
inline constexpr std::size_t kFirmwareImageCapacity = kFirmwareMaxSize + kFirmwareTailSize;

using FirmwareHeader = std::array<uint8_t, kFirmwareHeaderSize>;

uint32_t HeaderSerialNumber(const FirmwareHeader& header);
uint16_t HeaderAppVersion(const FirmwareHeader& header);
uint8_t HeaderProductCode(const FirmwareHeader& header);
uint8_t HeaderTypeCode(const FirmwareHeader& header);

// A loaded firmware file.
struct FirmwareImage {
    // The file's bytes from position 0; zero past the end of the file.
    std::array<uint8_t, kFirmwareImageCapacity> bytes{};
    // Length of the file.
    uint32_t size = 0;
    // Bytes 0-7 of the file.
    FirmwareHeader header{};
    // Where it was read from, as named.
    std::string path;
    // Once its trust is checked (device/firmware_trust.h), what its signature
    // said for the record: "valid", "unsigned", or empty when not checked;
    // and the key of a valid one.
    std::string signatureVerdict;
    std::string signatureKeyId;
};

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR),
// one byte at a time.
uint16_t FileCrc16Step(uint8_t byte, uint16_t crc);
uint16_t FileCrc16(std::span<const uint8_t> bytes);

// Why a file was refused as a firmware file.
enum class FileRefusal {
    kNone,        // loaded
    kUnopenable,  // missing, not a regular file, or not readable
    kBadSize,     // no firmware data, or larger than kFirmwareMaxSize
    kUnreadable,  // reading it failed
    kDamaged,     // its CRC does not match
    // Refused by its trust (device/firmware_trust.h), once loaded:
    kOtherSha256,    // not the SHA-256 the user expects
    kUnsigned,       // no signature, and one is required
    kBadSignature,   // a signature that does not verify by a trusted key
    kKeyUnreadable,  // a key file the user named is no public key
};

// A loaded file, or why it was refused (then `image` is empty).
struct FirmwareLoad {
    FileRefusal refusal = FileRefusal::kNone;
    FirmwareImage image;
};

// Reads the file at `path` and checks its size and CRC; a file that passes
// is described in the log (banner, name, version). Shows no box: the caller
// says a refusal with FileRefusalText.
FirmwareLoad LoadFirmwareFile(const std::string& path);
// The same from a descriptor open on the file's bytes (a station's copy it
// holds for its units), read from its start; `path` names the file as the
// user named it.
FirmwareLoad LoadFirmwareFromDescriptor(int fd, const std::string& path);
// What tells that the file at `path` was refused for `refusal` (empty for
// kNone), naming the file by its name and extension only.
std::string FileRefusalText(FileRefusal refusal, const std::string& path);

// The SHA-256 of the file's bytes, in lowercase hexadecimal.
std::string ImageSha256(const FirmwareImage& image);

// Whether a firmware image is meant for a controller, and if not, the first
// thing that tells it is not.
enum class ImageFit {
    kFits,
    kOtherSerialNumber,  // the file names a serial number, not this one
    kOtherProduct,
    kOtherType,
};

// Checks the image's serial number (0 fits any controller), product code and
// type code against the controller described by `info`, in this order.
ImageFit CheckImageFits(const FirmwareHeader& header, const DeviceInfo& info);
// What tells that an image does not fit (not kFits), as its error box says it.
LocalizedText ImageMisfitText(ImageFit fit);
