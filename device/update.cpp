#include "device/update.h"

#include <string>

#include "device/connection.h"
#include "device/firmware_file.h"
#include "link/clock.h"
#include "link/commands.h"
#include "link/exchange.h"
#include "settings/language.h"
#include "settings/settings_file.h"
#include "settings/shell.h"

namespace {

constexpr uint8_t kWriteFirmwareCommand = 2;
constexpr std::size_t kBlockSize = 32;
constexpr int kReconnectWaits = 50;
constexpr uint32_t kReconnectWaitMs = 100;
constexpr uint64_t kReconnectLimitUs = 5000000;
constexpr int32_t kNoticeShowMs = 3000;
constexpr int32_t kNoticeFlashMs = 250;

DeviceInfo updateInfo{};

void ShowUpdateFailed(LinkResult r) {
    ShowMessageBox(kBoxError, SelectText(kTextUpdateFailed), LinkResultText(r).c_str());
}

// Re-installing the same version or going back to an older one only after a Yes.
bool VersionAccepted(uint16_t deviceVersion, uint16_t fileVersion) {
    if (deviceVersion < fileVersion) {
        return true;
    }
    const LocalizedText question =
        deviceVersion == fileVersion ? kTextSameVersion : kTextOlderVersion;
    return ShowMessageBox(kBoxWarning, "%s", SelectText(question)) == kBoxResultYes;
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

}  // namespace

const DeviceInfo& UpdateInfo() {
    return updateInfo;
}

void ClearUpdateInfo() {
    updateInfo.fill(0);
}

void RunFirmwareUpdate(uint32_t checkBoundMs) {
    BeginOperation();
    UpdateFirmware(checkBoundMs);
    EndOperation();
}

void UpdateFirmware(uint32_t checkBoundMs) {
    const LinkResult r = ReadDeviceInfo(updateInfo);
    if (r != kLinkOk) {
        ShowMessageBox(kBoxError, SelectText(kTextReadConfigError), LinkResultText(r).c_str());
        return;
    }
    const std::string path = AskForFirmwareFile();
    if (path.empty()) {
        return;
    }
    // Remembering the folder for next time must not stand in the way of this update.
    StoreFirmwarePath(path);
    if (!LoadFirmwareFile(path, updateInfo)) {
        return;
    }
    WriteFirmware(checkBoundMs);
}

void WriteFirmware(uint32_t checkBoundMs) {
    const FirmwareImage& image = LoadedFirmware();
    if (image.size <= kFirmwareOverhead) {
        return;  // no file with firmware data has been loaded
    }
    if (InfoProductCode(updateInfo) != HeaderProductCode(image.header)) {
        ShowMessageBox(kBoxError, "%s", SelectText(kTextWrongProduct));
        return;
    }
    if (InfoTypeCode(updateInfo) != HeaderTypeCode(image.header)) {
        ShowMessageBox(kBoxError, "%s", SelectText(kTextWrongType));
        return;
    }
    const uint16_t fileVersion = HeaderAppVersion(image.header);
    if (!VersionAccepted(InfoAppVersion(updateInfo), fileVersion)) {
        return;
    }

    ProgressStart(static_cast<int32_t>(image.size - kFirmwareOverhead), "%s",
                  SelectText(kTextProgressCaption));

    const uint8_t* data = image.bytes.data() + kFirmwareHeaderSize;
    // A controller running its application takes the first block as the
    // request to restart into its boot loader; it refuses the block and comes
    // back, which the monitor announces.
    if (InfoRawName(updateInfo) == kApplicationSignature) {
        LinkResult first = WriteCommand(kWriteFirmwareCommand, 0, data, kBlockSize);
        if (first == kLinkOk) {
            // A forgiven write is no acceptance: the application may be
            // restarting into its boot loader without having answered, and
            // the image must not go out before the controller is back.
            first = LastForgivenResult();
        }
        if (first != kLinkOk) {
            SetConnected(false);
            if (!WaitForController()) {
                ShowUpdateFailed(first);
                return;
            }
        }
    }

    // The data, then the CRC and the 30 bytes after it: one block more than the data.
    const std::size_t total = image.size - kFirmwareOverhead + kBlockSize;
    const LinkResult r = WriteBlock(kWriteFirmwareCommand, 0, data, total, kBlockSize);
    if (r != kLinkOk) {
        ShowUpdateFailed(r);
        return;
    }
    // Every chunk answered (or forgiven) is not yet an update: only the
    // controller running the new firmware is.
    const FirmwareCheckResult check = CheckNewFirmware(fileVersion, checkBoundMs);
    LogFirmwareCheck(check);
    if (check.outcome != FirmwareCheck::kRunning) {
        ShowUpdateFailed(kLinkNotStarted);
        return;
    }
    ShowNotice(kNoticeShowMs, kNoticeFlashMs, SelectText(kTextUpdated), fileVersion / 100u,
               fileVersion % 100u);
}
