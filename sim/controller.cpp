/*
 * Models the controller as a boot loader and an application with a silent restart between them.
 * Handle carries out a request and answers at once, while timed changes wait until Advance is
 * called with a late enough time. Firmware writes land in the flash and are also noted block by
 * block for the current session. After a reset, or once writes have stopped for the idle time,
 * that record decides whether the application starts or the boot loader stays, unless image
 * checking is off. Changes to mode or flash raise `changed_`, which TakeChanged reads and clears.
 */
#include "sim/controller.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr uint8_t kReadDeviceInfo = 0x01;
constexpr uint8_t kWriteFirmware = 0x82;
constexpr uint8_t kWriteReset = 0x83;
constexpr std::size_t kNameBytesSent = 22;
// A marked image: "TFAP", the version and the data's length, little-endian.
constexpr std::size_t kMarkVersionAt = 4;
constexpr std::size_t kMarkLengthAt = 6;
constexpr unsigned kMarkSize = 8;
constexpr unsigned kMaxDataSize = 8182;
constexpr unsigned kCrcSize = 2;

// Clearing first and copying at most 22 characters leaves the last byte zero, so the result is
// terminated even when `from` is longer.
void CopyName(char (&to)[23], const char* from) {
    std::memset(to, 0, sizeof to);
    std::strncpy(to, from, sizeof to - 1);
}

}  // namespace

sim_device_info DefaultDeviceInfo(int mode) {
    sim_device_info info{};
    info.app_version = mode == SIM_MODE_APP ? kDefaultUnmarkedVersion : 0;
    info.serial_number = 1;
    info.boot_version = 100;
    info.product_code = 1;
    info.type_code = 2;
    CopyName(info.name, mode == SIM_MODE_APP ? kApplicationName : kBootLoaderName);
    return info;
}

// The order matters: index 0 is the boot loader's info and index 1 the application's, as
// DeviceInfo and StartApplication expect.
Controller::Controller()
    : info_{DefaultDeviceInfo(SIM_MODE_BOOT), DefaultDeviceInfo(SIM_MODE_APP)},
      flash_(SIM_FLASH_SIZE, 0) {}

void Controller::SetDeviceInfo(int mode, const sim_device_info& info) {
    sim_device_info& to = info_[mode == SIM_MODE_APP ? 1 : 0];
    to = info;
    // The caller's name may fill the whole array; the terminator lets later code treat it as a C
    // string.
    to.name[sizeof to.name - 1] = '\0';
    changed_ = true;
}

const sim_device_info& Controller::DeviceInfo(int mode) const {
    return info_[mode == SIM_MODE_APP ? 1 : 0];
}

void Controller::SetMode(int mode) {
    mode_ = mode == SIM_MODE_APP ? SIM_MODE_APP : SIM_MODE_BOOT;
    absent_ = false;
    sessionWritten_ = false;
    sessionBlocks_.clear();
    changed_ = true;
}

void Controller::Advance(TimePoint now) {
    // A finished restart is settled before the idle check below, so one late call can do both.
    // With a 300 ms restart begun at 0, a first call at 1000 completes it then.
    if (absent_ && now >= backAt_) {
        absent_ = false;
        switch (after_) {
            case AfterRestart::Boot:
                mode_ = SIM_MODE_BOOT;
                sessionWritten_ = false;
                sessionBlocks_.clear();
                break;
            case AfterRestart::App:
                mode_ = SIM_MODE_APP;
                break;
            case AfterRestart::StartApp:
                StartIfImageWhole();
                break;
        }
        changed_ = true;
    }
    // An idle time of 0 turns this start off. With 500 ms and the last accepted write at 1000, the
    // first call at 1500 or later tries to start the image.
    if (!absent_ && mode_ == SIM_MODE_BOOT && sessionWritten_ && idleStartMs_ != 0 &&
        now - lastWrite_ >= std::chrono::milliseconds(idleStartMs_)) {
        StartIfImageWhole();
    }
}

std::optional<Report> Controller::Handle(const Report& request, TimePoint now) {
    Advance(now);
    if (absent_) {
        return std::nullopt;
    }
    switch (request[kCommandAt]) {
        case kReadDeviceInfo:
            return DeviceInfoAnswer(request);
        case kWriteReset:
            // A boot loader holding fresh writes starts them after the reset.
            Restart(mode_ == SIM_MODE_APP ? AfterRestart::App
                    : sessionWritten_     ? AfterRestart::StartApp
                                          : AfterRestart::Boot,
                    now);
            // The reset itself is still answered; silence begins with the next request, until the
            // restart time is over.
            return StatusAnswer(request, kAnswerSuccess);
        case kWriteFirmware:
            return HandleFirmwareWrite(request, now);
        default:
            return StatusAnswer(request, kAnswerBadParameters);
    }
}

std::optional<Report> Controller::HandleFirmwareWrite(const Report& request, TimePoint now) {
    if (mode_ == SIM_MODE_APP) {
        // The application cannot rewrite itself: it refuses and hands over
        // to its boot loader.
        Restart(AfterRestart::Boot, now);
        return StatusAnswer(request, kAnswerFailed);
    }
    const unsigned length = request[kLengthAt];
    const unsigned offset = ReportOffset(request);
    // Refused writes return before the idle timer or the chunk count is touched. In a 64 KiB
    // flash, 16 bytes at offset 65520 end exactly at 65536 and fit; 17 do not.
    if (length > kDataSize || offset + length > flash_.size()) {
        return StatusAnswer(request, kAnswerBadParameters);
    }
    std::copy_n(request.begin() + kDataAt, length, flash_.begin() + offset);
    // An empty write is accepted, counts as a chunk and renews the idle timer, but begins no
    // session. The guard also keeps `offset + length - 1` in NoteStoredBlocks from wrapping below
    // zero.
    if (length > 0) {
        flashEnd_ = std::max(flashEnd_, offset + length);
        sessionWritten_ = true;
        NoteStoredBlocks(offset, length);
        changed_ = true;
    }
    lastWrite_ = now;
    ++storedChunks_;
    return StatusAnswer(request, kAnswerSuccess);
}

Report Controller::AnswerShape(const Report& request) const {
    const uint8_t command = request[kCommandAt];
    if (command == kReadDeviceInfo) {
        return DeviceInfoAnswer(request);
    }
    return StatusAnswer(request, (command & 0x80) ? kAnswerSuccess : kAnswerBadParameters);
}

Report Controller::DeviceInfoAnswer(const Report& request) const {
    const sim_device_info& info = DeviceInfo(mode_);
    Report answer{};
    // The answer carries the request's command with the top bit set, so 0x01 comes back as 0x81.
    answer[kCommandAt] = static_cast<uint8_t>(request[kCommandAt] | 0x80);
    SetReportOffset(answer, ReportOffset(request));
    answer[kLengthAt] = kDataSize;
    uint8_t* data = &answer[kDataAt];
    PutLe16(data + 0, info.app_version);
    PutLe32(data + 2, info.serial_number);
    PutLe16(data + 6, info.boot_version);
    data[8] = info.product_code;
    data[9] = info.type_code;
    // A name of 22 characters is sent without a terminator; a shorter one is followed by the zeros
    // the answer was created with.
    const std::size_t nameLength = strnlen(info.name, kNameBytesSent);
    std::memcpy(data + 10, info.name, nameLength);
    SealReport(answer);
    return answer;
}

// Only notes what is to happen: `mode_` keeps its old value until Advance finds the time has come.
// Handle turns requests away while absent, so a running restart is not replaced by another.
void Controller::Restart(AfterRestart after, TimePoint now) {
    absent_ = true;
    after_ = after;
    backAt_ = now + std::chrono::milliseconds(restartMs_);
    changed_ = true;
}

void Controller::NoteStoredBlocks(unsigned offset, unsigned length) {
    if (offset == 0) {
        // A new image begins: only what arrives from here on counts.
        sessionBlocks_.assign(SIM_FLASH_SIZE / kBlockBytes, false);
        sessionEnd_ = 0;
    }
    if (sessionBlocks_.empty()) {
        return;  // no image begun since the boot loader started
    }
    // A block is marked as soon as a write touches it. For 32 bytes at offset 48, the last byte is
    // 79, so blocks 1 and 2 are marked.
    for (unsigned block = offset / kBlockBytes; block <= (offset + length - 1) / kBlockBytes;
         ++block) {
        sessionBlocks_[block] = true;
    }
    sessionEnd_ = std::max(sessionEnd_, offset + length);
}

bool Controller::ImageWhole() const {
    if (sessionBlocks_.empty()) {
        return false;
    }
    // A marked image says how long it is (its data, then the CRC); of another
    // image the boot loader knows only what arrived.
    unsigned imageEnd = sessionEnd_;
    if (flashEnd_ >= kMarkSize && std::memcmp(flash_.data(), "TFAP", 4) == 0) {
        const unsigned length = GetLe16(&flash_[kMarkLengthAt]);
        // A length outside 8 to 8182 is ignored and the end of what arrived is used. A length of
        // 100 gives an end of 102 with the CRC, so blocks 0 to 3 must be present.
        if (length >= kMarkSize && length <= kMaxDataSize) {
            imageEnd = length + kCrcSize;
        }
    }
    for (unsigned block = 0; block * kBlockBytes < imageEnd; ++block) {
        if (!sessionBlocks_[block]) {
            return false;
        }
    }
    return imageEnd > 0;
}

void Controller::StartIfImageWhole() {
    if (!checksImage_ || ImageWhole()) {
        StartApplication();
        return;
    }
    // A boot loader that checks its image does not start a broken one; it
    // waits for the next image.
    mode_ = SIM_MODE_BOOT;
    // Forgetting the session keeps the idle check in Advance from trying the same image again on
    // each call.
    sessionWritten_ = false;
    sessionBlocks_.clear();
    changed_ = true;
}

void Controller::StartApplication() {
    sim_device_info& app = info_[1];
    // The version is stored in the application's info, where later device info answers find it. A
    // version fault is used up by this one start.
    app.app_version = startVersionFault_.value_or(FlashAppVersion());
    startVersionFault_.reset();
    CopyName(app.name, kApplicationName);
    mode_ = SIM_MODE_APP;
    sessionWritten_ = false;
    sessionBlocks_.clear();
    changed_ = true;
}

void Controller::SetFlash(const std::vector<uint8_t>& bytes, unsigned end) {
    std::fill(flash_.begin(), flash_.end(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), flash_.size()), flash_.begin());
    // `end` may lie beyond the given bytes; the flash between them reads as zeros.
    flashEnd_ = std::min<unsigned>(end, static_cast<unsigned>(flash_.size()));
    changed_ = true;
}

void Controller::ClearFlash() {
    SetFlash({}, 0);
}

uint16_t Controller::FlashAppVersion() const {
    // The version takes bytes 4 and 5, so at least 6 bytes must have been written before the mark
    // is believed.
    if (flashEnd_ >= kMarkVersionAt + 2 && std::memcmp(flash_.data(), "TFAP", 4) == 0) {
        return GetLe16(&flash_[kMarkVersionAt]);
    }
    return unmarkedVersion_;
}

// Call it after SetFlash, because the blocks marked are those below `flashEnd_`, and after
// SetMode, which would clear the pending start. The idle time then counts from `now`.
void Controller::SetStartPending(bool pending, TimePoint now) {
    sessionWritten_ = pending;
    lastWrite_ = now;
    // Kept writes count as one image from offset 0.
    sessionBlocks_.clear();
    if (pending && flashEnd_ > 0) {
        NoteStoredBlocks(0, flashEnd_);
    }
}

bool Controller::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

}  // namespace sim
