#include "link/hid_binding.h"
#include "link/result.h"
#include "settings/language.h"
#include "settings/text_format.h"
#include "settings/texts.h"

std::string LinkResultText(LinkResult code) {
    switch (code) {
        case kLinkOk:
            return SelectText(kTextResultNoErrors);
        case kLinkNoLibrary:
            return FormatText(SelectText(kTextResultNoLibrary), HidLibraryName());
        case kLinkNoFunction:
            return FormatText(SelectText(kTextResultNoFunction), HidLibraryName());
        case kLinkCommError:
            return SelectText(kTextResultCommError);
        case kLinkDisconnected:
            return SelectText(kTextResultDisconnected);
        case kLinkTimeout:
            return SelectText(kTextResultTimeout);
        case kLinkAccessDenied:
            return SelectText(kTextResultAccessDenied);
        case kLinkStopped:
            return SelectText(kTextResultStopped);
        case kLinkNotStarted:
            return SelectText(kTextResultNotStarted);
        case kLinkBridgeInUse:
            return SelectText(kTextResultBridgeInUse);
        case kLinkBadParameters:
            return SelectText(kTextResultBadParameters);
        case kLinkFailedResult:
            return SelectText(kTextResultFailed);
        default:
            return FormatText(SelectText(kTextResultUnknown), static_cast<int>(code));
    }
}
