/*
 * Waits for proof that a controller has started its new firmware, and words the outcome for the
 * log. CheckNewFirmware watches the shared connection state: a changed readCount means a new read,
 * whose monitorInfo is then judged. With kOwnPolls the loop makes those reads itself; otherwise
 * they must happen while PumpWait runs.
 */
#include "device/confirm.h"

#include <algorithm>

#include "device/connection.h"
#include "link/clock.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

// Short slices, so that the end follows the confirming poll closely.
constexpr uint32_t kSliceMs = 50;

// The monitor's status line and gauge belong to the check while it runs.
class StatusHeldForCheck {
  public:
    // Tied to the object's lifetime, so that every return from the check lets go again. A copy
    // would release the hold too early, when the first of the two is destroyed.
    StatusHeldForCheck() { HoldStatusForCheck(true); }
    ~StatusHeldForCheck() { HoldStatusForCheck(false); }
    StatusHeldForCheck(const StatusHeldForCheck&) = delete;
    StatusHeldForCheck& operator=(const StatusHeldForCheck&) = delete;
};

bool RunsApplication(const DeviceInfo& info) {
    return InfoRawName(info) == kApplicationSignature;
}

}  // namespace

FirmwareCheckResult CheckNewFirmware(uint16_t fileVersion, uint32_t boundMs,
                                     ControllerWatch watch) {
    const StatusHeldForCheck held;
    FirmwareCheckResult result;
    // Taken before the loop, so that what the controller reported before this call cannot count as
    // confirmation.
    const uint32_t readsBefore = Connection().readCount;
    const uint32_t start = TickCount();
    int32_t statusLanguage = -1;
    for (;;) {
        // Again after a language switch: the status follows the language.
        if (statusLanguage != LanguageIndex()) {
            statusLanguage = LanguageIndex();
            CurrentShell().SetStatusLine(SelectText(kTextCheckingFirmware));
        }
        if (watch == ControllerWatch::kOwnPolls) {
            PollController();
        }
        if (Connection().readCount != readsBefore) {
            // A new read counts as another image until the version matches. readsBefore stays put,
            // so each later turn judges monitorInfo afresh and lastSeen follows the newest read.
            result.outcome = FirmwareCheck::kOtherImage;
            result.lastSeen = Connection().monitorInfo;
            if (RunsApplication(result.lastSeen)) {
                if (InfoAppVersion(result.lastSeen) == fileVersion) {
                    result.outcome = FirmwareCheck::kRunning;
                }
                return result;
            }
        }
        // Unsigned subtraction stays right when the tick count wraps: a start of 4294967290 and a
        // count of 10 give 16.
        const uint32_t elapsed = TickCount() - start;
        // Tested after the look at the connection, so even a bound of 0 gets one.
        if (elapsed >= boundMs) {
            return result;
        }
        // The last slice is cut to fit: at 9980 of 10000 ms it waits 20 and not 50. The test above
        // keeps the subtraction from wrapping.
        PumpWait(std::min(kSliceMs, boundMs - elapsed));
    }
}

void LogFirmwareCheck(const FirmwareCheckResult& check) {
    const uint16_t version = InfoAppVersion(check.lastSeen);
    switch (check.outcome) {
        case FirmwareCheck::kRunning:
            LogLine(SelectText(kTextFirmwareRunning), version / 100u, version % 100u);
            break;
        case FirmwareCheck::kOtherImage:
            if (version != 0) {
                LogLine(SelectText(kTextFirmwareLastSeen), InfoDisplayName(check.lastSeen).c_str(),
                        version / 100u, version % 100u);
            } else {
                LogLine(SelectText(kTextFirmwareLastSeenNoApp),
                        InfoDisplayName(check.lastSeen).c_str());
            }
            break;
        case FirmwareCheck::kNotSeen:
            // Passed as an argument, so a percent sign in the text is not taken for a placeholder.
            LogLine("%s", SelectText(kTextFirmwareNotSeen));
            break;
    }
}
