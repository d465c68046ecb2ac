#include "contract/bridge_json.h"

#include "contract/record_json.h"
#include "contract/result_words.h"
#include "device/update_record.h"
#include "texts/language.h"

std::string BridgeStateText(const BridgeListing& bridge) {
    if (!bridge.isBridge) {
        return SelectText(kTextCliBridgeOther);
    }
    return bridge.access == LinkResult::kOk ? SelectText(kTextCliBridgeReady)
                                            : LinkResultText(bridge.access);
}

std::string UnreadBridgeReason(const SurveyedBridge& bridge) {
    if (!bridge.bridge.isBridge || bridge.bridge.access != LinkResult::kOk) {
        return BridgeStateText(bridge.bridge);
    }
    return bridge.info ? std::string() : LinkResultText(bridge.read);
}

JsonObject BridgeJson(const SurveyedBridge& bridge, bool surveyed) {
    const BridgeListing& listed = bridge.bridge;
    JsonObject json;
    json.Add("path", listed.path)
        .Add("port", listed.port)
        .Add("serial_number", listed.serialNumber)
        .Add("manufacturer", listed.manufacturer)
        .Add("product", listed.product);
    if (!surveyed) {
        return json;
    }
    json.Add("state", BridgeStateWord(listed)).Add("state_text", BridgeStateText(listed));
    if (bridge.info) {
        json.Add("controller", ControllerJson(DescribeController(*bridge.info)));
    } else {
        json.AddNull("controller");
    }
    return json.Add("controller_error", UnreadBridgeReason(bridge));
}
