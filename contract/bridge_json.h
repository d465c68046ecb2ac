// A bridge as the command line's JSON shows it (the listing's `bridge`
// events, a refusal's `bridges`), and its state and why its controller was
// not read, as texts in the language in force that the lines say too.
#pragma once

#include <string>

#include "base/json.h"
#include "device/bridge_survey.h"

// Whether a listed bridge could be opened (the stable word: BridgeStateWord,
// contract/result_words.h).
std::string BridgeStateText(const BridgeListing& bridge);
// Why the controller behind an opened bridge, or the bridge itself, could
// not be read; empty when it was.
std::string UnreadBridgeReason(const SurveyedBridge& bridge);

// The bridge's fields: path, port, serial_number, manufacturer, product; when
// `surveyed`, also state, state_text, controller (its fields, or null) and
// controller_error (why it was not read; empty when it was).
JsonObject BridgeJson(const SurveyedBridge& bridge, bool surveyed);
