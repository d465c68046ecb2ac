#include "device/update.h"

#include <span>
#include <string>

#include "base/text_format.h"
#include "device/connection.h"
#include "device/controller_commands.h"
#include "link/clock.h"
#include "settings/settings_file.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

constexpr std::size_t kBlockSize = 32;
constexpr int kReconnectWaits = 50;
constexpr uint32_t kReconnectWaitMs = 100;
constexpr uint64_t kReconnectLimitUs = 5000000;
constexpr int32_t kNoticeShowMs = 3000;
constexpr int32_t kNoticeFlashMs = 250;

UpdateResult UpdateFailed(LinkResult r) {
    return {UpdateEnd::kLinkFailed, r};
}

// Re-installing the same version or going back to an older one only after a Yes.
bool VersionAccepted(uint16_t deviceVersion, uint16_t fileVersion) {
    if (deviceVersion < fileVersion) {
        return true;
    }
    const LocalizedText question =
        deviceVersion == fileVersion ? kTextSameVersion : kTextOlderVersion;
    return AskYesNo("%s", SelectText(question));
}

// The monitor announces the controller again (it sets `connected`) once it
// has restarted; every wait pumps the window's events, so the monitor runs.
// A poll inside a wait can take two answer deadlines, so the wait is bounded
// by the clock as well as by the number of waits.
bool WaitForController() {
    const uint64_t start = MonotonicMicroseconds();
    for (int i = 0; i < kReconnectWaits; ++i) {
        PumpWait(kReconnectWaitMs);
        if (IsConnected()) {
            return true;
        }
        if (MonotonicMicroseconds() - start >= kReconnectLimitUs) {
            break;
        }
    }
    return false;
}

// Sends the image and waits for the controller to run it; `seen` gets what
// the check last saw of it. Says nothing of how it ended.
UpdateResult SendFirmware(const DeviceInfo& info, const FirmwareImage& image, uint32_t checkBoundMs,
                          std::optional<DeviceInfo>& seen);

}  // namespace

std::optional<UpdateRecord> RunFirmwareUpdate(uint32_t checkBoundMs) {
    BeginOperation();
    // The controller restarting into its boot loader and into the new
    // application is announced below the update's lines, which stay.
    KeepLogUntilNextOperation();
    std::optional<UpdateRecord> record = UpdateFirmware(checkBoundMs);
    EndOperation();
    return record;
}

std::optional<UpdateRecord> UpdateFirmware(uint32_t checkBoundMs) {
    DeviceInfo info{};
    const LinkResult r = ReadDeviceInfo(info);
    if (r != LinkResult::kOk) {
        ShowError(SelectText(kTextReadConfigError), LinkResultText(r).c_str());
        return std::nullopt;
    }
    const std::string path = CurrentShell().AskForFirmwareFile();
    if (path.empty()) {
        return std::nullopt;
    }
    // Remembering the folder for next time must not stand in the way of this update.
    StoreFirmwarePath(path);
    const FirmwareLoad load = LoadFirmwareFile(path);
    if (load.refusal != FileRefusal::kNone) {
        ShowFileRefusal(load.refusal, path);
        return std::nullopt;
    }
    return WriteFirmware(info, load.image, checkBoundMs).record;
}

UpdateResult WriteFirmware(const DeviceInfo& info, const FirmwareImage& image,
                           uint32_t checkBoundMs) {
    if (image.size <= kFirmwareOverhead || image.size > kFirmwareMaxSize) {
        return {UpdateEnd::kNothingToWrite};
    }
    const ImageFit fit = CheckImageFits(image.header, info);
    if (fit != ImageFit::kFits) {
        ShowImageMisfit(fit);
        return {UpdateEnd::kNotForController, LinkResult::kOk, fit};
    }
    const uint16_t fileVersion = HeaderAppVersion(image.header);
    if (!VersionAccepted(InfoAppVersion(info), fileVersion)) {
        return {UpdateEnd::kDeclined};
    }

    // From here on the update sends, and so ends in a record, made before
    // the box or the notice says how it ended (a box waits for the user).
    UpdateRecorder recorder(info, image);
    std::optional<DeviceInfo> seen;
    UpdateResult result = SendFirmware(info, image, checkBoundMs, seen);
    const LinkResult ended = result.end == UpdateEnd::kUpdated ? LinkResult::kOk : result.link;
    const std::string shown =
        ended == LinkResult::kOk
            ? FormatText(SelectText(kTextUpdated), fileVersion / 100u, fileVersion % 100u)
            : FormatText(SelectText(kTextUpdateFailed), LinkResultText(ended).c_str());
    result.record = recorder.Finish(seen, ended, shown);
    if (ended == LinkResult::kOk) {
        ShowNotice(kNoticeShowMs, kNoticeFlashMs, "%s", shown.c_str());
    } else {
        ShowError("%s", shown.c_str());
    }
    return result;
}

namespace {

UpdateResult SendFirmware(const DeviceInfo& info, const FirmwareImage& image, uint32_t checkBoundMs,
                          std::optional<DeviceInfo>& seen) {
    const uint16_t fileVersion = HeaderAppVersion(image.header);
    ProgressStart(static_cast<int32_t>(image.size - kFirmwareOverhead), "%s",
                  SelectText(kTextProgressCaption));

    // The data, then the CRC and the 30 bytes after it: one block more than the data.
    const std::span<const uint8_t> data =
        std::span(image.bytes)
            .subspan(kFirmwareHeaderSize, image.size - kFirmwareOverhead + kBlockSize);
    // A controller running its application takes the first block as the
    // request to restart into its boot loader; it refuses the block and comes
    // back, which the monitor announces. A forgiven write is no acceptance
    // here: the application may be restarting into its boot loader without
    // having answered, and the image must not go out before it is back.
    if (InfoRawName(info) == kApplicationSignature) {
        const LinkResult first = WriteFirstFirmwareChunk(data.first(kBlockSize));
        if (first != LinkResult::kOk) {
            SetConnected(false);
            if (!WaitForController()) {
                return UpdateFailed(first);
            }
        }
    }

    const LinkResult r = WriteFirmwareData(
        data, kBlockSize, [](int32_t written) { CurrentShell().StepProgress(written); });
    if (r != LinkResult::kOk) {
        return UpdateFailed(r);
    }
    // Every chunk answered (or forgiven) is not yet an update: only the
    // controller running the new firmware is.
    const FirmwareCheckResult check = CheckNewFirmware(fileVersion, checkBoundMs);
    LogFirmwareCheck(check);
    if (check.outcome != FirmwareCheck::kNotSeen) {
        seen = check.lastSeen;
    }
    if (check.outcome != FirmwareCheck::kRunning) {
        return UpdateFailed(LinkResult::kNotStarted);
    }
    return {UpdateEnd::kUpdated};
}

}  // namespace
