// list: every bridge, and the controller behind each that can be opened.
#include "base/text_format.h"
#include "cli/bridge_output.h"
#include "cli/commands.h"
#include "contract/bridge_json.h"
#include "device/bridge_survey.h"
#include "link/bridges/bridge_list.h"
#include "texts/language.h"

CommandResult RunList(Output& output) {
    std::vector<BridgeListing> bridges;
    // Not probed here: reading each controller opens each bridge anyway.
    const LinkResult r = ListBridges(bridges, BridgeProbe::kNone);
    if (r != LinkResult::kOk) {
        return {ExitCodeForLink(r), LinkResultText(r)};
    }
    for (const SurveyedBridge& bridge : SurveyBridges(bridges)) {
        output.Line(BridgeLine(bridge.bridge));
        if (const std::string controller = ControllerLine(bridge); !controller.empty()) {
            output.Line(controller);
        }
        output.Event(JsonObject().Add("event", "bridge").Append(BridgeJson(bridge, true)));
    }
    return {ExitCode::kSuccess,
            FormatText(SelectText(kTextCliBridgesFound), static_cast<int>(bridges.size()))};
}
