#include "cli/selection_refusal.h"

#include "base/text_format.h"
#include "cli/bridge_output.h"
#include "contract/bridge_json.h"
#include "texts/language.h"

namespace {

std::string RefusalHead(const BridgeSelection& selection, const BridgeRequest& request) {
    if (selection.end == SelectionEnd::kSeveral) {
        if (request.serialNumber) {
            return FormatText(SelectText(kTextCliSerialMatchesSeveral),
                              static_cast<unsigned long>(*request.serialNumber));
        }
        if (!request.device.empty()) {
            return FormatText(SelectText(kTextCliDeviceMatchesSeveral), request.device.c_str());
        }
        return SelectText(kTextCliSeveralControllers);
    }
    const std::string head =
        request.serialNumber
            ? FormatText(SelectText(kTextCliSerialMatchesNone),
                         static_cast<unsigned long>(*request.serialNumber))
            : FormatText(SelectText(kTextCliDeviceMatchesNone), request.device.c_str());
    // What is plugged in instead.
    return head + "\n" +
           SelectText(selection.shown.empty() ? kTextCliNoBridgePlugged : kTextCliPluggedBridges);
}

}  // namespace

CommandResult SelectionRefusal(const BridgeSelection& selection, const BridgeRequest& request) {
    std::string text = RefusalHead(selection, request);
    std::vector<JsonObject> shown;
    for (const SurveyedBridge& bridge : selection.shown) {
        text += '\n';
        text += CandidateLine(bridge, selection.surveyed);
        shown.push_back(BridgeJson(bridge, selection.surveyed));
    }
    CommandResult result(selection.end == SelectionEnd::kSeveral ? ExitCode::kSeveralControllers
                                                                 : ExitCode::kNoController,
                         text);
    result.extra.Add("bridges", shown);
    return result;
}
