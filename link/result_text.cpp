#include "base/text_format.h"
#include "link/hid_binding.h"
#include "link/link_state.h"
#include "link/result.h"
#include "texts/guidance.h"
#include "texts/language.h"
#include "texts/texts.h"

std::string LinkResultText(LinkResult code) {
    return LinkResultTextFor(code, LanguageIndex());
}

std::string LinkResultTextFor(LinkResult code, int32_t language) {
    switch (code) {
        case LinkResult::kOk:
            return SelectTextFor(kTextResultNoErrors, language);
        case LinkResult::kNoLibrary:
            return FormatText(SelectTextFor(kTextResultNoLibrary, language), HidLibraryName());
        case LinkResult::kNoFunction:
            return FormatText(SelectTextFor(kTextResultNoFunction, language), HidLibraryName());
        case LinkResult::kCommError:
            return SelectTextFor(kTextResultCommError, language);
        case LinkResult::kDisconnected:
            return SelectTextFor(kTextResultDisconnected, language);
        case LinkResult::kTimeout:
            return SelectTextFor(kTextResultTimeout, language);
        case LinkResult::kAccessDenied:
            return SelectTextFor(AccessDeniedResultText(), language);
        case LinkResult::kStopped:
            return SelectTextFor(kTextResultStopped, language);
        case LinkResult::kNotStarted:
            return SelectTextFor(kTextResultNotStarted, language);
        case LinkResult::kBridgeInUse:
            return SelectTextFor(kTextResultBridgeInUse, language);
        case LinkResult::kBridgeInfoFailed: {
            // With the HID library's reason when it gave one.
            const std::string& reason = LinkRunState().bridgeInfoError;
            const std::string text = SelectTextFor(kTextResultBridgeInfoFailed, language);
            return reason.empty() ? text : text + ": " + reason;
        }
        case LinkResult::kBadParameters:
            return SelectTextFor(kTextResultBadParameters, language);
        case LinkResult::kFailedResult:
            return SelectTextFor(kTextResultFailed, language);
        default:
            return FormatText(SelectTextFor(kTextResultUnknown, language), static_cast<int>(code));
    }
}
