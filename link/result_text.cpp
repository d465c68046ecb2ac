#include "base/text_format.h"
#include "link/hid_binding.h"
#include "link/link_state.h"
#include "link/result.h"
#include "texts/language.h"
#include "texts/texts.h"

std::string LinkResultText(LinkResult code) {
    switch (code) {
        case LinkResult::kOk:
            return SelectText(kTextResultNoErrors);
        case LinkResult::kNoLibrary:
            return FormatText(SelectText(kTextResultNoLibrary), HidLibraryName());
        case LinkResult::kNoFunction:
            return FormatText(SelectText(kTextResultNoFunction), HidLibraryName());
        case LinkResult::kCommError:
            return SelectText(kTextResultCommError);
        case LinkResult::kDisconnected:
            return SelectText(kTextResultDisconnected);
        case LinkResult::kTimeout:
            return SelectText(kTextResultTimeout);
        case LinkResult::kAccessDenied:
            return SelectText(kTextResultAccessDenied);
        case LinkResult::kStopped:
            return SelectText(kTextResultStopped);
        case LinkResult::kNotStarted:
            return SelectText(kTextResultNotStarted);
        case LinkResult::kBridgeInUse:
            return SelectText(kTextResultBridgeInUse);
        case LinkResult::kBridgeInfoFailed: {
            // With the HID library's reason when it gave one.
            const std::string& reason = LinkRunState().bridgeInfoError;
            const std::string text = SelectText(kTextResultBridgeInfoFailed);
            return reason.empty() ? text : text + ": " + reason;
        }
        case LinkResult::kBadParameters:
            return SelectText(kTextResultBadParameters);
        case LinkResult::kFailedResult:
            return SelectText(kTextResultFailed);
        default:
            return FormatText(SelectText(kTextResultUnknown), static_cast<int>(code));
    }
}
