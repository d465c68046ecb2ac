#include "cli/bridge_output.h"

#include "base/control_characters.h"
#include "base/text_format.h"
#include "contract/bridge_json.h"
#include "device/update_record.h"
#include "device/version_text.h"
#include "texts/language.h"

namespace {

// A string of the bridge or the controller within a line of text: none of
// its characters acts on the terminal, nor breaks the line.
std::string Outside(const std::string& text) {
    return ReplaceControlCharacters(text, false);
}

}  // namespace

std::string BridgeLine(const BridgeListing& bridge) {
    return FormatText(SelectText(kTextCliBridgeLine), Outside(bridge.path).c_str(),
                      Outside(bridge.port).c_str(), Outside(bridge.serialNumber).c_str(),
                      Outside(bridge.manufacturer).c_str(), Outside(bridge.product).c_str(),
                      BridgeStateText(bridge).c_str());
}

std::string ControllerLine(const SurveyedBridge& bridge) {
    if (!bridge.bridge.isBridge || bridge.bridge.access != LinkResult::kOk) {
        return {};
    }
    if (!bridge.info) {
        return FormatText(SelectText(kTextCliControllerUnread),
                          LinkResultText(bridge.read).c_str());
    }
    const ControllerSnapshot controller = DescribeController(*bridge.info);
    const std::string application = controller.appVersion != 0
                                        ? VersionText(controller.appVersion)
                                        : std::string(SelectText(kTextCliAppNotLoaded));
    return FormatText(
        SelectText(kTextCliControllerLine), Outside(controller.name).c_str(),
        static_cast<unsigned long>(controller.serialNumber), application.c_str(),
        VersionText(controller.bootVersion).c_str(),
        SelectText(controller.application ? kTextCliModeApplication : kTextCliModeBootLoader));
}

std::string CandidateLine(const SurveyedBridge& bridge, bool surveyed) {
    std::string line =
        FormatText(SelectText(kTextCliCandidateLine), Outside(bridge.bridge.path).c_str(),
                   Outside(bridge.bridge.serialNumber).c_str());
    if (!surveyed) {
        return line;
    }
    if (bridge.info) {
        return line + FormatText(SelectText(kTextCliCandidateSerial),
                                 static_cast<unsigned long>(InfoSerialNumber(*bridge.info)));
    }
    return line +
           FormatText(SelectText(kTextCliControllerUnread), UnreadBridgeReason(bridge).c_str());
}
