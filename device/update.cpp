#include "device/update.h"

#include <optional>
#include <span>
#include <string>

#include "device/connection.h"
#include "link/clock.h"
#include "link/commands.h"
#include "settings/settings_file.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

constexpr uint8_t kWriteFirmwareCommand = 2;
constexpr std::size_t kBlockSize = 32;
constexpr int kReconnectWaits = 50;
constexpr uint32_t kReconnectWaitMs = 100;
constexpr uint64_t kReconnectLimitUs = 5000000;
// Between two of the update's own polls of a restarting controller.
constexpr uint32_t kOwnPollPauseMs = 50;
constexpr int32_t kNoticeShowMs = 3000;
constexpr int32_t kNoticeFlashMs = 250;

UpdateResult ShowUpdateFailed(LinkResult r, bool began) {
    ShowError(SelectText(kTextUpdateFailed), LinkResultText(r).c_str());
    return {UpdateEnd::kLinkFailed, r, began};
}

// False for the results of a write that never found an open bridge to go to.
bool ReachedTheBridge(LinkResult r) {
    switch (r) {
        case LinkResult::kNoLibrary:
        case LinkResult::kNoFunction:
        case LinkResult::kDisconnected:
        case LinkResult::kAccessDenied:
        case LinkResult::kBridgeInUse:
        case LinkResult::kBridgeInfoFailed:
        case LinkResult::kStopped:
            return false;
        default:
            return true;
    }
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
bool WaitForMonitor() {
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

// The same bound, the update polling the controller itself: an absent
// controller's poll ends at its answer deadline, and the next one goes out
// right after, so the controller is seen as soon as it answers.
bool PollUntilConnected() {
    const uint64_t start = MonotonicMicroseconds();
    for (;;) {
        PollController();
        if (IsConnected()) {
            return true;
        }
        if (MonotonicMicroseconds() - start >= kReconnectLimitUs) {
            return false;
        }
        PumpWait(kOwnPollPauseMs);
    }
}

bool WaitForController(ControllerWatch watch) {
    return watch == ControllerWatch::kOwnPolls ? PollUntilConnected() : WaitForMonitor();
}

bool RunsApplication(const DeviceInfo& info) {
    return InfoRawName(info) == kApplicationSignature;
}

}  // namespace

void RunFirmwareUpdate(uint32_t checkBoundMs) {
    BeginOperation();
    UpdateFirmware(checkBoundMs);
    EndOperation();
}

void UpdateFirmware(uint32_t checkBoundMs) {
    DeviceInfo info{};
    const LinkResult r = ReadDeviceInfo(info);
    if (r != LinkResult::kOk) {
        ShowError(SelectText(kTextReadConfigError), LinkResultText(r).c_str());
        return;
    }
    const std::string path = CurrentShell().AskForFirmwareFile();
    if (path.empty()) {
        return;
    }
    // Remembering the folder for next time must not stand in the way of this update.
    StoreFirmwarePath(path);
    const std::optional<FirmwareImage> image = LoadFirmwareFile(path, info);
    if (!image) {
        return;
    }
    WriteFirmware(info, *image, checkBoundMs);
}

UpdateResult WriteFirmware(const DeviceInfo& info, const FirmwareImage& image,
                           uint32_t checkBoundMs, ControllerWatch watch) {
    if (image.size <= kFirmwareOverhead || image.size > kFirmwareMaxSize) {
        return {UpdateEnd::kNothingToWrite};
    }
    if (InfoProductCode(info) != HeaderProductCode(image.header)) {
        ShowError("%s", SelectText(kTextWrongProduct));
        return {UpdateEnd::kNotForController};
    }
    if (InfoTypeCode(info) != HeaderTypeCode(image.header)) {
        ShowError("%s", SelectText(kTextWrongType));
        return {UpdateEnd::kNotForController};
    }
    const uint16_t fileVersion = HeaderAppVersion(image.header);
    if (!VersionAccepted(InfoAppVersion(info), fileVersion)) {
        return {UpdateEnd::kDeclined};
    }

    ProgressStart(static_cast<int32_t>(image.size - kFirmwareOverhead), "%s",
                  SelectText(kTextProgressCaption));

    // The data, then the CRC and the 30 bytes after it: one block more than the data.
    const std::span<const uint8_t> data =
        std::span(image.bytes)
            .subspan(kFirmwareHeaderSize, image.size - kFirmwareOverhead + kBlockSize);
    // A controller running its application takes the first block as the
    // request to restart into its boot loader; it refuses the block and comes
    // back, which the monitor (or the update's own poll) announces. A
    // forgiven write is no acceptance here: the application may be restarting
    // into its boot loader without having answered, and the image must not go
    // out before it is back. Back running its application, it would refuse
    // the image chunk by chunk: it gets nothing more.
    bool began = false;
    if (RunsApplication(info)) {
        const LinkResult first =
            WriteCommandUnforgiving(kWriteFirmwareCommand, 0, data.first(kBlockSize));
        began = ReachedTheBridge(first);
        if (first != LinkResult::kOk) {
            SetConnected(false);
            if (!WaitForController(watch)) {
                return ShowUpdateFailed(first, began);
            }
            if (RunsApplication(Connection().monitorInfo)) {
                ShowError(SelectText(kTextUpdateFailed), SelectText(kTextStillInApplication));
                return {UpdateEnd::kLinkFailed, first, began};
            }
        }
    }

    // The first chunk alone, so that a bridge lost later is known to have
    // been lost after the image began.
    LinkResult r = WriteBlock(kWriteFirmwareCommand, 0, data.first(kBlockSize), kBlockSize);
    began = began || ReachedTheBridge(r);
    if (r == LinkResult::kOk) {
        r = WriteBlock(kWriteFirmwareCommand, kBlockSize, data.subspan(kBlockSize), kBlockSize);
    }
    if (r != LinkResult::kOk) {
        return ShowUpdateFailed(r, began);
    }
    // Every chunk answered (or forgiven) is not yet an update: only the
    // controller running the new firmware is.
    const FirmwareCheckResult check = CheckNewFirmware(fileVersion, checkBoundMs, watch);
    LogFirmwareCheck(check);
    if (check.outcome != FirmwareCheck::kRunning) {
        return ShowUpdateFailed(LinkResult::kNotStarted, true);
    }
    ShowNotice(kNoticeShowMs, kNoticeFlashMs, SelectText(kTextUpdated), fileVersion / 100u,
               fileVersion % 100u);
    return {UpdateEnd::kUpdated, LinkResult::kOk, true};
}
