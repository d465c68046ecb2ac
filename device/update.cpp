#include "device/update.h"

#include <span>
#include <string>

#include "base/text_format.h"
#include "device/connection.h"
#include "device/controller_commands.h"
#include "link/bridge.h"
#include "link/bridges/bridge_choice.h"
#include "link/clock.h"
#include "settings/settings_file.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

constexpr std::size_t kBlockSize = 32;
constexpr int kReconnectWaits = 50;
constexpr uint32_t kReconnectWaitMs = 100;
constexpr uint64_t kReconnectLimitUs = 5000000;
// Between two of the update's own polls of a restarting controller.
constexpr uint32_t kOwnPollPauseMs = 50;
constexpr int32_t kNoticeShowMs = 3000;
constexpr int32_t kNoticeFlashMs = 250;

UpdateResult UpdateFailed(LinkResult r, bool began) {
    UpdateResult result;
    result.end = UpdateEnd::kLinkFailed;
    result.link = r;
    result.began = began;
    return result;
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

// Re-installing the same version or going back to an older one only when
// allowed beforehand or after a Yes.
bool VersionAccepted(const UpdatePlan& plan) {
    return plan.consented || AskYesNo("%s", SelectText(VersionQuestion(plan.change)));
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

// Sends the image and waits for the controller to run it; `seen` gets what
// the check last saw of it. Says nothing of how it ended.
UpdateResult SendFirmware(const DeviceInfo& info, const FirmwareImage& image, uint32_t checkBoundMs,
                          ControllerWatch watch, std::optional<DeviceInfo>& seen);

}  // namespace

std::optional<UpdateRecord> RunFirmwareUpdate(uint32_t checkBoundMs, const RecordKeeper& keep) {
    BeginOperation();
    // The controller restarting into its boot loader and into the new
    // application is announced below the update's lines, which stay.
    KeepLogUntilNextOperation();
    std::optional<UpdateRecord> record = UpdateFirmware(checkBoundMs, keep);
    EndOperation();
    return record;
}

std::optional<UpdateRecord> UpdateFirmware(uint32_t checkBoundMs, const RecordKeeper& keep) {
    DeviceInfo info{};
    LinkResult r = ReadDeviceInfo(info);
    if (r != LinkResult::kOk) {
        ShowReadFailure(r);
        return std::nullopt;
    }
    // From here on only the bridge just read: while the chooser is up or the
    // controller restarts the monitor may find another one, and the update
    // must not go there.
    const ScopedBridgeChoice pin(LastOpenedBridge().path);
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
    // The chooser may have been up for long: another controller may stand
    // behind the bridge by now, and the file is checked against that one.
    r = ReadDeviceInfoAgain(info);
    if (r != LinkResult::kOk) {
        ShowReadFailure(r);
        return std::nullopt;
    }
    return WriteFirmware(info, load.image, checkBoundMs, ControllerWatch::kMonitor, {}, keep)
        .record;
}

UpdateResult WriteFirmware(const DeviceInfo& info, const FirmwareImage& image,
                           uint32_t checkBoundMs, ControllerWatch watch, VersionConsent consent,
                           const RecordKeeper& keep) {
    if (image.size <= kFirmwareOverhead || image.size > kFirmwareMaxSize) {
        return {UpdateEnd::kNothingToWrite};
    }
    const UpdatePlan plan = PlanUpdate(info, image.header, consent);
    if (plan.fit != ImageFit::kFits) {
        ShowImageMisfit(plan.fit);
        return {UpdateEnd::kNotForController, LinkResult::kOk, plan.fit};
    }
    if (!VersionAccepted(plan)) {
        return {UpdateEnd::kDeclined};
    }
    const uint16_t fileVersion = HeaderAppVersion(image.header);

    // From here on the update sends, and so ends in a record, made before
    // the box or the notice says how it ended (a box waits for the user).
    UpdateRecorder recorder(info, image);
    std::optional<DeviceInfo> seen;
    UpdateResult result = SendFirmware(info, image, checkBoundMs, watch, seen);
    const LinkResult ended = result.end == UpdateEnd::kUpdated ? LinkResult::kOk : result.link;
    const std::string reason =
        result.backInApplication ? SelectText(kTextStillInApplication) : LinkResultText(ended);
    const std::string shown =
        ended == LinkResult::kOk
            ? FormatText(SelectText(kTextUpdated), fileVersion / 100u, fileVersion % 100u)
            : FormatText(SelectText(kTextUpdateFailed), reason.c_str());
    result.record = recorder.Finish(seen, ended, shown);
    if (keep) {
        keep(*result.record);
    }
    if (ended == LinkResult::kOk) {
        ShowNotice(kNoticeShowMs, kNoticeFlashMs, "%s", shown.c_str());
    } else {
        ShowError("%s", shown.c_str());
    }
    return result;
}

namespace {

UpdateResult SendFirmware(const DeviceInfo& info, const FirmwareImage& image, uint32_t checkBoundMs,
                          ControllerWatch watch, std::optional<DeviceInfo>& seen) {
    const uint16_t fileVersion = HeaderAppVersion(image.header);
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
        const LinkResult first = WriteFirstFirmwareChunk(data.first(kBlockSize));
        began = ReachedTheBridge(first);
        // Held back by a stop: nothing went out, and no restart is coming.
        if (first == LinkResult::kStopped) {
            return UpdateFailed(first, began);
        }
        if (first != LinkResult::kOk) {
            SetConnected(false);
            if (!WaitForController(watch)) {
                return UpdateFailed(first, began);
            }
            if (RunsApplication(Connection().monitorInfo)) {
                seen = Connection().monitorInfo;
                UpdateResult result = UpdateFailed(first, began);
                result.backInApplication = true;
                return result;
            }
        }
    }

    // The first chunk alone, so that a bridge lost later is known to have
    // been lost after the image began.
    const auto stepGauge = [](int32_t written) { CurrentShell().StepProgress(written); };
    LinkResult r = WriteFirmwareData(0, data.first(kBlockSize), kBlockSize, stepGauge);
    began = began || ReachedTheBridge(r);
    if (r == LinkResult::kOk) {
        r = WriteFirmwareData(kBlockSize, data.subspan(kBlockSize), kBlockSize, stepGauge);
    }
    if (r != LinkResult::kOk) {
        return UpdateFailed(r, began);
    }
    // Every chunk answered (or forgiven) is not yet an update: only the
    // controller running the new firmware is.
    const FirmwareCheckResult check = CheckNewFirmware(fileVersion, checkBoundMs, watch);
    LogFirmwareCheck(check);
    if (check.outcome != FirmwareCheck::kNotSeen) {
        seen = check.lastSeen;
    }
    if (check.outcome != FirmwareCheck::kRunning) {
        return UpdateFailed(LinkResult::kNotStarted, true);
    }
    UpdateResult updated{UpdateEnd::kUpdated};
    updated.began = true;
    return updated;
}

}  // namespace
