/*
 * Checks the way of a firmware file from disk to an image that can be written: first the CRC,
 * against fixed values and a bitwise calculation, then what the loader accepts, refuses and logs,
 * and last whether a header matches a controller. In the LoadFirmware fixture, Load() calls the
 * loader, shows a refusal as an error box and leaves the result in load_; the tests compare that
 * with the boxes and log lines gathered in shell_. Those lists grow throughout a test, so a test
 * that judges each load by itself clears them in between.
 */
#include "device/firmware_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "device/connection.h"
#include "device/update.h"
#include "tests/device/shell_recorder.h"
#include "tests/device/test_files.h"
#include "tests/device/update_requests.h"
#include "tests/texts/language_guard.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// CRC-16/XMODEM one bit at a time, as the catalogue defines it.
uint16_t BitwiseCrc16(const std::vector<uint8_t>& bytes) {
    uint16_t crc = 0;
    for (uint8_t byte : bytes) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // A set top bit is shifted out and answered with the polynomial. For the single byte
            // 0x01 the register starts at 0x0100, reaches 0x8000 after seven shifts, and the
            // eighth leaves 0x1021, the value CheckValues expects.
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

// Takes a vector so that a test can pass a plain brace list of bytes.
uint16_t Crc(const std::vector<uint8_t>& bytes) {
    return FileCrc16(bytes);
}

TEST(FileCrc16, CheckValues) {
    const std::string digits = "123456789";
    EXPECT_EQ(Crc({digits.begin(), digits.end()}), 0x31C3);
    EXPECT_EQ(Crc({'a', 'b', 'c'}), 0x9DD6);
    EXPECT_EQ(Crc({0x01}), 0x1021);
    EXPECT_EQ(Crc({0xFF}), 0x1EF0);
    // The register starts at zero, so a zero byte leaves it at zero.
    EXPECT_EQ(Crc({0x00}), 0x0000);
    const std::vector<uint8_t> sample = SampleFile42();
    // The CRC covers the first 40 of the sample's 42 bytes; the last two hold the CRC itself.
    EXPECT_EQ(FileCrc16(std::span(sample).first(40)), 0x5974);
}

TEST(FileCrc16, StepAgreesWithTheBitwiseDefinition) {
    // For each register value all 256 bytes are tried, so its high byte combined with the new byte
    // takes every value from 0 to 255.
    for (unsigned crc : {0x0000u, 0x0001u, 0x8000u, 0x1234u, 0xFFFFu, 0xA5C3u}) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            // The register after one more byte, by the bitwise definition.
            uint16_t expected = static_cast<uint16_t>(crc ^ (byte << 8));
            for (int bit = 0; bit < 8; ++bit) {
                expected = (expected & 0x8000) ? static_cast<uint16_t>((expected << 1) ^ 0x1021)
                                               : static_cast<uint16_t>(expected << 1);
            }
            ASSERT_EQ(FileCrc16Step(static_cast<uint8_t>(byte), static_cast<uint16_t>(crc)),
                      expected)
                << "crc " << crc << " byte " << byte;
        }
    }
    // The step test adds one byte at a time; this one carries the register through a long run. As
    // 37 is odd, the first 256 bytes take each value once before the pattern repeats.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 300; ++i) {
        bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
    }
    EXPECT_EQ(Crc(bytes), BitwiseCrc16(bytes));
}

class LoadFirmware : public testing::Test {
  protected:
    void SetUp() override {
        ResetDeviceState();
        device_ = DeviceInfo{};
        device_[2] = 5;  // serial number 5
    }
    void TearDown() override { ResetDeviceState(); }

    // Loads `path` as a front end does, a refusal shown in its box; what
    // the loader gave is in load_.
    bool Load(const std::string& path) {
        load_ = LoadFirmwareFile(path);
        if (load_.refusal != FileRefusal::kNone) {
            // The text goes in as an argument, not as the format, because a file name may itself
            // contain "%s" or "%d".
            ShowError("%s", FileRefusalText(load_.refusal, path).c_str());
        }
        return load_.refusal == FileRefusal::kNone;
    }

    LanguageGuard language_;
    DeviceShellRecorder shell_;
    ScratchFolder folder_;
    DeviceInfo device_{};
    FirmwareLoad load_;
};

TEST_F(LoadFirmware, AcceptsTheSampleAndLogsItInBothLanguages) {
    const std::string path = folder_.Write("sample.LDR", SampleFile42());
    SetLanguageIndex(kLanguageEnglish);
    ASSERT_TRUE(Load(path));
    EXPECT_TRUE(shell_.boxes.empty());
    EXPECT_EQ(shell_.log,
              (std::vector<std::string>{"******************* Update *******************",
                                        "The update file           \"sample.LDR\"",
                                        "Application version       1.23"}));

    const FirmwareImage& image = load_.image;
    EXPECT_EQ(image.size, 42u);
    EXPECT_EQ(HeaderSerialNumber(image.header), 0u);
    EXPECT_EQ(HeaderAppVersion(image.header), 123);
    EXPECT_EQ(HeaderProductCode(image.header), 1);
    EXPECT_EQ(HeaderTypeCode(image.header), 2);
    const std::vector<uint8_t> sample = SampleFile42();
    EXPECT_TRUE(std::equal(sample.begin(), sample.end(), image.bytes.begin()));

    shell_.log.clear();
    SetLanguageIndex(kLanguageRussian);
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(shell_.log, (std::vector<std::string>{"**************** Обновление ****************",
                                                    "Файл обновления   \"sample.LDR\"",
                                                    "Версия приложения 1.23"}));
}

TEST_F(LoadFirmware, AnyChangedByteOrSwappedCrcFailsTheCheck) {
    SetLanguageIndex(kLanguageEnglish);
    std::vector<std::vector<uint8_t>> corrupt;
    for (std::size_t i = 0; i < 40; ++i) {
        std::vector<uint8_t> file = SampleFile42();
        // One flipped bit always changes a CRC, so each of these 40 files must fail, including
        // those whose change falls in the header's serial number, product or type.
        file[i] ^= 0x01;
        corrupt.push_back(file);
    }
    // The sample's CRC is 0x5974, stored as 0x74 0x59. The two bytes differ, so swapping them does
    // make another file.
    std::vector<uint8_t> swapped = SampleFile42();
    std::swap(swapped[40], swapped[41]);
    corrupt.push_back(swapped);

    for (const std::vector<uint8_t>& file : corrupt) {
        shell_.boxes.clear();
        EXPECT_FALSE(Load(folder_.Write("bad.LDR", file)));
        EXPECT_EQ(load_.refusal, FileRefusal::kDamaged);
        ASSERT_EQ(shell_.boxes.size(), 1u);
        EXPECT_EQ(shell_.boxes[0].kind, BoxKind::kError);
        EXPECT_EQ(shell_.boxes[0].text, "Error in file \"bad.LDR\"");
    }
    // The log is not cleared in the loop, so this holds for all 41 files: a damaged file is
    // refused before the update's opening lines are logged.
    EXPECT_TRUE(shell_.log.empty());
}

TEST_F(LoadFirmware, CrcIsStoredLowByteFirst) {
    // Find data whose CRC has two equal bytes: then either order is the same file.
    std::vector<uint8_t> equalBytes;
    std::vector<uint8_t> unequalBytes;
    // Behind a fixed header, two data bytes can produce every 16-bit CRC, so both kinds are sure
    // to turn up. The loop ends as soon as it has one of each.
    for (unsigned b = 0; b < 65536 && (equalBytes.empty() || unequalBytes.empty()); ++b) {
        const std::vector<uint8_t> data = {static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8)};
        std::vector<uint8_t> file = MakeLdr({}, data);
        const bool equal = file[file.size() - 2] == file[file.size() - 1];
        std::swap(file[file.size() - 2], file[file.size() - 1]);
        (equal ? equalBytes : unequalBytes) = file;
    }
    ASSERT_FALSE(equalBytes.empty());
    ASSERT_FALSE(unequalBytes.empty());
    // Swapping two equal bytes changes nothing, so this file still loads. It shows that the
    // refusal below comes from the byte order and not from the way the file was made.
    EXPECT_TRUE(Load(folder_.Write("same.LDR", equalBytes)));
    EXPECT_TRUE(shell_.boxes.empty());
    EXPECT_FALSE(Load(folder_.Write("swapped.LDR", unequalBytes)));
    EXPECT_EQ(shell_.boxes.size(), 1u);
}

TEST_F(LoadFirmware, SizeLimitsAreCheckedBeforeReading) {
    SetLanguageIndex(kLanguageEnglish);
    // The header takes 8 bytes and the CRC 2, so 8182 bytes of data give exactly 8192, and one
    // byte of data gives the smallest file of 11.
    const std::vector<uint8_t> largest = MakeLdr({}, std::vector<uint8_t>(8182, 0x5A));
    ASSERT_EQ(largest.size(), 8192u);
    EXPECT_TRUE(Load(folder_.Write("largest.LDR", largest)));
    EXPECT_EQ(load_.image.size, 8192u);

    const std::vector<uint8_t> smallest = MakeLdr({}, {0x42});
    ASSERT_EQ(smallest.size(), 11u);
    EXPECT_TRUE(Load(folder_.Write("smallest.LDR", smallest)));
    EXPECT_TRUE(shell_.boxes.empty());

    // Refused before anything of them is read.
    std::vector<std::vector<uint8_t>> refused = {
        MakeLdr({}, std::vector<uint8_t>(8183, 0x5A)),  // 8193 bytes
        MakeLdr({}, {}),                                // 10 bytes: header and CRC only
        {0x00, 0x00, 0x00},
        {0x00, 0x00},
        {0x00},
        {},
    };
    for (const std::vector<uint8_t>& file : refused) {
        shell_.boxes.clear();
        shell_.log.clear();
        EXPECT_FALSE(Load(folder_.Write("odd.LDR", file))) << file.size();
        EXPECT_EQ(load_.refusal, FileRefusal::kBadSize) << file.size();
        ASSERT_EQ(shell_.boxes.size(), 1u) << file.size();
        EXPECT_EQ(shell_.boxes[0].text, "Error file size \"odd.LDR\"");
        EXPECT_TRUE(shell_.log.empty());
    }
}

TEST_F(LoadFirmware, PastTheEndOfTheFileIsZeroAtEveryLoad) {
    const std::vector<uint8_t> longer = MakeLdr({}, std::vector<uint8_t>(8182, 0xAA));
    // The long file must come first: its 0xAA bytes reach almost to offset 8192, so anything
    // carried over into the second load would show up behind byte 42.
    ASSERT_TRUE(Load(folder_.Write("long.LDR", longer)));
    ASSERT_TRUE(Load(folder_.Write("short.LDR", SampleFile42())));
    const FirmwareImage& image = load_.image;
    EXPECT_EQ(image.size, 42u);
    EXPECT_TRUE(
        std::all_of(image.bytes.begin() + 42, image.bytes.end(), [](uint8_t b) { return b == 0; }));
    // The buffer holds the 30 bytes that follow the CRC of the largest file.
    EXPECT_EQ(image.bytes.size(), 8192u + 30u);
}

TEST(CheckImageFits, SerialNumberProductAndTypeInThisOrder) {
    // All other bytes stay zero, so the controller's serial number is exactly 5. The case 0x100005
    // agrees with it in the low 16 bits and differs only above them.
    DeviceInfo device{};
    device[2] = 5;  // serial number 5
    device[8] = 1;  // product 1
    device[9] = 2;  // type 2
    const struct {
        uint32_t serial;
        uint8_t product;
        uint8_t type;
        ImageFit expected;
    } cases[] = {
        {0, 1, 2, ImageFit::kFits},  // serial number 0: any controller
        {5, 1, 2, ImageFit::kFits},
        {6, 1, 2, ImageFit::kOtherSerialNumber},
        {0x100005, 1, 2, ImageFit::kOtherSerialNumber},  // all four bytes count
        {0, 9, 2, ImageFit::kOtherProduct},
        {0, 1, 9, ImageFit::kOtherType},
        {6, 9, 9, ImageFit::kOtherSerialNumber},
        {5, 9, 9, ImageFit::kOtherProduct},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> file =
            MakeLdr({.serialNumber = c.serial, .productCode = c.product, .typeCode = c.type},
                    CountingData());
        // The header is cut from a finished file, so the cases also depend on where MakeLdr puts
        // each field. The last two cases misfit in several ways at once and fix which one is
        // reported: serial number before product, product before type.
        FirmwareHeader header{};
        std::copy_n(file.begin(), header.size(), header.begin());
        EXPECT_EQ(CheckImageFits(header, device), c.expected)
            << c.serial << " " << int{c.product} << " " << int{c.type};
    }
}

TEST(ImageMisfitText, SaysWhatDoesNotFit) {
    const LanguageGuard language;
    SetLanguageIndex(kLanguageEnglish);
    EXPECT_STREQ(SelectText(ImageMisfitText(ImageFit::kOtherSerialNumber)),
                 "No update for this serial number");
    EXPECT_STREQ(SelectText(ImageMisfitText(ImageFit::kOtherProduct)),
                 "This update is not for this device");
    EXPECT_STREQ(SelectText(ImageMisfitText(ImageFit::kOtherType)),
                 "This update is not for this type of device");
}

TEST_F(LoadFirmware, MessagesShowNameAndExtensionOnlyAndAsTheyAre) {
    SetLanguageIndex(kLanguageEnglish);
    // The folder and the file name both contain format characters. The content is no valid
    // firmware file, so the load gets as far as the CRC and fails there.
    const std::string odd = folder_.Write("100%s/sub dir/f%d.v2.LDR", CountingData());
    EXPECT_FALSE(Load(odd));
    const std::string missing = (folder_.Path() / "100%s" / "missing%s.ldr").string();
    EXPECT_FALSE(Load(missing));
    SetLanguageIndex(kLanguageRussian);
    EXPECT_FALSE(Load(missing));
    ASSERT_EQ(shell_.boxes.size(), 3u);
    EXPECT_EQ(shell_.boxes[0].text, "Error in file \"f%d.v2.LDR\"");
    EXPECT_EQ(shell_.boxes[1].text, "Error opening file \"missing%s.ldr\"");
    EXPECT_EQ(shell_.boxes[2].text, "Ошибка открытия файла \"missing%s.ldr\"");

    // Russian is still selected here, and the name has no extension. The file's line is at index
    // 1, after the heading, only because the three refused loads logged nothing.
    ASSERT_TRUE(Load(folder_.Write("100%s/ok%s", SampleFile42())));
    EXPECT_EQ(shell_.log[1], "Файл обновления   \"ok%s\"");
}

TEST_F(LoadFirmware, OnlyARegularFileIsOpenedAndNothingElseBlocks) {
    SetLanguageIndex(kLanguageEnglish);
    namespace fs = std::filesystem;
    fs::create_directories(folder_.Path() / "folder.LDR");
    const fs::path pipe = folder_.Path() / "pipe.LDR";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, folder_.Path() / "link-to-pipe.LDR");
    fs::create_symlink(folder_.Write("sample.LDR", SampleFile42()), folder_.Path() / "link.LDR");

    // A loader that opened the pipe for reading would wait for a writer: this
    // one lets it go on each time, so that such a loader fails here instead of
    // hanging. It waits for a reader in turn, which the test gives it at the end.
    std::atomic<bool> done{false};
    // Opening a pipe for writing blocks until somebody opens it for reading, so this thread
    // normally sits in open() until the end of the test.
    std::thread writer([&pipe, &done] {
        while (!done) {
            const int fd = ::open(pipe.c_str(), O_WRONLY);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    });

    const struct {
        std::string path;
        std::string shown;
    } refused[] = {
        {(folder_.Path() / "folder.LDR").string(), "folder.LDR"},
        {pipe.string(), "pipe.LDR"},
        {(folder_.Path() / "link-to-pipe.LDR").string(), "link-to-pipe.LDR"},
        {"/dev/zero", "zero"},
    };
    // What counts is the kind of file a path leads to: the link to the pipe is refused like the
    // pipe itself, while the link to a regular file below loads.
    for (const auto& c : refused) {
        shell_.boxes.clear();
        EXPECT_FALSE(Load(c.path)) << c.path;
        EXPECT_EQ(load_.refusal, FileRefusal::kUnopenable) << c.path;
        ASSERT_EQ(shell_.boxes.size(), 1u) << c.path;
        EXPECT_EQ(shell_.boxes[0].text, "Error opening file \"" + c.shown + "\"");
    }
    shell_.boxes.clear();
    EXPECT_TRUE(Load((folder_.Path() / "link.LDR").string()));
    EXPECT_TRUE(shell_.boxes.empty());

    // Set before the pipe is opened for reading, so that the writer, once let go, finds it set and
    // ends its loop.
    done = true;
    // Without O_NONBLOCK this open would itself wait if the writer had already left. The
    // descriptor stays open until after the join, so a writer that reaches its open() late still
    // gets through.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(reader);
}

TEST_F(LoadFirmware, WritingAnImageWithoutFirmwareDataDoesNothing) {
    // With two yes answers at hand, no declined question can be what stops the write. The empty
    // box list shows that nothing was even asked.
    shell_.boxAnswers = {BoxAnswer::kYes, BoxAnswer::kYes};
    EXPECT_EQ(WriteAndShow(device_, FirmwareImage{}).end, UpdateEnd::kNothingToWrite);
    EXPECT_TRUE(shell_.boxes.empty());
    EXPECT_TRUE(shell_.progressStarts.empty());
}

}  // namespace
