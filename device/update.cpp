#include "device/update.h"

#include <memory>
#include <span>
#include <string>
#include <utility>

#include "base/text_format.h"
#include "device/connection.h"
#include "device/controller_commands.h"
#include "link/bridge.h"
#include "link/bridges/bridge_choice.h"
#include "link/clock.h"
#include "link/commands.h"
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

UpdateResult NotRead(LinkResult r) {
    UpdateResult result;
    result.end = UpdateEnd::kNotRead;
    result.link = r;
    result.message = ReadFailureText(r);
    return result;
}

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

// What to do after a write that failed.
LocalizedText AdviceAfter(const UpdateResult& result) {
    if (!result.began || result.backInApplication) {
        return kTextAdviceUnchanged;
    }
    return result.end == UpdateEnd::kIncomplete ? kTextAdviceUpdateAgain : kTextAdviceBootLoader;
}

// A message's lines as one line of the log.
std::string OneLine(std::string text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, ": ");
    }
    return text;
}

// Before any box: a failed update no longer looks as if it were running (the
// gauge hidden, the status line and the log say how it ended), and its
// buttons wait for what the monitor reads next; a declined one says that
// nothing was written.
void LogUpdateEnd(const UpdateResult& result) {
    switch (result.end) {
        case UpdateEnd::kUpdated:
        case UpdateEnd::kNoFile:
            return;
        case UpdateEnd::kDeclined:
            LogLine("%s", SelectText(kTextLogUpdateDeclined));
            return;
        case UpdateEnd::kLinkFailed:
        case UpdateEnd::kIncomplete:
            if (result.record) {
                CurrentShell().HideProgress();
                CurrentShell().SetStatusLine(SelectText(kTextStatusUpdateFailed));
                LogLine(SelectText(kTextLogUpdateFailed), result.record->bytesWritten,
                        result.bytesToWrite, result.reason.c_str(),
                        SelectText(AdviceAfter(result)));
                AwaitNextRead();
                return;
            }
            break;
        default:
            break;
    }
    CurrentShell().SetStatusLine(SelectText(kTextStatusUpdateFailed));
    if (!result.message.empty()) {
        LogLine(SelectText(kTextLogUpdateNotWritten), OneLine(result.message).c_str());
    }
    if (result.end == UpdateEnd::kNotRead) {
        AwaitNextRead();
    }
}

// The forgiven writes of an update that ended otherwise updated, in `language`.
std::string IncompleteText(const std::vector<ForgivenWrite>& forgiven, int32_t language) {
    std::string offsets;
    for (const ForgivenWrite& write : forgiven) {
        offsets += (offsets.empty() ? "" : ", ") + std::to_string(write.offset);
    }
    return FormatText(SelectTextFor(kTextUpdateIncomplete, language),
                      static_cast<unsigned>(forgiven.size()), offsets.c_str());
}

bool RunsApplication(const DeviceInfo& info) {
    return InfoRawName(info) == kApplicationSignature;
}

// Sends the image and waits for the controller to run it; `seen` gets what
// the check last saw of it. Says nothing of how it ended.
UpdateResult SendFirmware(const DeviceInfo& info, const FirmwareImage& image, uint32_t checkBoundMs,
                          ControllerWatch watch, const RecordKeeper& keep,
                          std::optional<DeviceInfo>& seen);

}  // namespace

UpdateOpening OpenUpdate(const UpdateRequest& request) {
    UpdateOpening opening;
    LinkResult r = ReadDeviceInfo(opening.info);
    if (r != LinkResult::kOk) {
        opening.ended = NotRead(r);
        return opening;
    }
    opening.pin = std::make_shared<ScopedBridgeChoice>(LastOpenedBridge().path);
    if (request.controllerRead) {
        request.controllerRead(opening.info);
    }
    opening.file = request.file;
    if (opening.file.empty() && request.chooseFile) {
        opening.file = request.chooseFile();
    }
    if (opening.file.empty()) {
        opening.ended = UpdateResult{UpdateEnd::kNoFile};
        return opening;
    }
    if (request.chooseFile) {
        // Remembering the folder for next time must not stand in the way of this update.
        StoreFirmwarePath(opening.file);
    }
    FirmwareLoad load = request.fileFd >= 0
                            ? LoadFirmwareFromDescriptor(request.fileFd, opening.file)
                            : LoadFirmwareFile(opening.file);
    if (load.refusal != FileRefusal::kNone) {
        UpdateResult refused{UpdateEnd::kFileRefused};
        refused.refusal = load.refusal;
        refused.message = FileRefusalText(load.refusal, opening.file);
        opening.ended = refused;
        return opening;
    }
    // Before anything is written: the file meant, signed as the keys require.
    const TrustCheck trust = CheckFileTrust(load.image, request.trust);
    opening.signature = trust.signature;
    if (trust.refusal != FileRefusal::kNone) {
        UpdateResult refused{UpdateEnd::kFileRefused};
        refused.refusal = trust.refusal;
        refused.signature = trust.signature;
        refused.message = trust.message;
        opening.ended = refused;
        return opening;
    }
    NoteSignature(load.image, trust.signature);
    opening.image = std::move(load.image);
    if (request.chooseFile) {
        // The chooser may have been up for long: another controller may stand
        // behind the bridge by now, and the file is checked against that one.
        r = ReadDeviceInfoAgain(opening.info);
        if (r != LinkResult::kOk) {
            opening.ended = NotRead(r);
            return opening;
        }
    }
    opening.plan = PlanUpdate(opening.info, opening.image.header, request.consent);
    return opening;
}

UpdateResult UpdateFirmware(const UpdateRequest& request) {
    const UpdateOpening opening = OpenUpdate(request);
    if (opening.ended) {
        return *opening.ended;
    }
    return WriteFirmware(opening.info, opening.image, opening.plan, request);
}

UpdateResult RunFirmwareUpdate(const UpdateRequest& request) {
    BeginOperation();
    // The controller restarting into its boot loader and into the new
    // application is announced below the update's lines, which stay.
    KeepLogUntilNextOperation();
    const UpdateResult result = UpdateFirmware(request);
    LogUpdateEnd(result);
    if (request.ended) {
        request.ended(result);
    }
    ShowUpdateEnd(result);
    EndOperation();
    return result;
}

void ShowUpdateEnd(const UpdateResult& result) {
    // An incomplete update shows its error box, never the success notice.
    if (result.end == UpdateEnd::kUpdated) {
        ShowNotice(kNoticeShowMs, kNoticeFlashMs, "%s", result.message.c_str());
    } else if (!result.message.empty()) {
        ShowError("%s", result.message.c_str());
    }
}

UpdateResult WriteFirmware(const DeviceInfo& info, const FirmwareImage& image,
                           const UpdatePlan& plan, const UpdateRequest& request) {
    if (image.size <= kFirmwareOverhead || image.size > kFirmwareMaxSize) {
        return {UpdateEnd::kNothingToWrite};
    }
    if (plan.fit != ImageFit::kFits) {
        UpdateResult misfit{UpdateEnd::kNotForController};
        misfit.fit = plan.fit;
        misfit.plan = plan;
        misfit.message = SelectText(ImageMisfitText(plan.fit));
        return misfit;
    }
    if (!VersionAccepted(plan)) {
        UpdateResult declined{UpdateEnd::kDeclined};
        declined.plan = plan;
        return declined;
    }
    const uint16_t fileVersion = HeaderAppVersion(image.header);

    // From here on the update sends, and so ends in a record, made before
    // anything says how it ended (a box waits for the user).
    UpdateRecorder recorder(info, image);
    if (request.keep.begin) {
        request.keep.begin(recorder.Begun());
    }
    std::optional<DeviceInfo> seen;
    UpdateResult result =
        SendFirmware(info, image, request.checkBoundMs, request.watch, request.keep, seen);
    result.plan = plan;
    const LinkResult ended = result.end == UpdateEnd::kUpdated ? LinkResult::kOk : result.link;
    // A stop once a block went out leaves a boot loader without working
    // firmware: the first block restarted the application into it.
    const std::string reason = result.backInApplication ? SelectText(kTextStillInApplication)
                               : ended == LinkResult::kStopped && result.began
                                   ? SelectText(kTextResultStoppedInBootLoader)
                                   : LinkResultText(ended);
    result.message =
        ended == LinkResult::kOk
            ? FormatText(SelectText(kTextUpdated), fileVersion / 100u, fileVersion % 100u)
            : FormatText(SelectText(kTextUpdateFailed), reason.c_str());
    result.bytesToWrite = static_cast<uint32_t>(image.size - kFirmwareOverhead + kBlockSize);
    if (ended != LinkResult::kOk) {
        // The log's line says what to do after it; a stop's reason need not.
        result.reason = ended == LinkResult::kStopped ? LinkResultText(ended) : reason;
    }
    // A chunk whose answer was lost may never have reached the flash: a
    // boot loader that does not check its image runs it all the same.
    const WriteTally& tally = CurrentWriteTally();
    if (result.end == UpdateEnd::kUpdated && !tally.forgiven.empty()) {
        result.end = UpdateEnd::kIncomplete;
        result.message = IncompleteText(tally.forgiven, LanguageIndex());
        result.reason = result.message;
    }
    result.record = recorder.Finish(seen, ended, result.message);
    if (result.end == UpdateEnd::kIncomplete) {
        result.record->resultText = IncompleteText(tally.forgiven, kLanguageEnglish);
        result.record->code = kIncompleteUpdateCode;
    }
    if (request.keep.end) {
        request.keep.end(*result.record);
    }
    return result;
}

namespace {

UpdateResult SendFirmware(const DeviceInfo& info, const FirmwareImage& image, uint32_t checkBoundMs,
                          ControllerWatch watch, const RecordKeeper& keep,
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
    int chunks = 0;
    const auto stepGauge = [&keep, &chunks](int32_t written) {
        CurrentShell().StepProgress(written);
        if (keep.progress && ++chunks % kRecordProgressChunks == 0) {
            keep.progress(CurrentWriteTally().bytesWritten);
        }
    };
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
