// The bridges as the command line shows them: in the listing, each with the
// controller behind it, and in the refusals that name what is plugged in.
#pragma once

#include <string>

#include "base/json.h"
#include "device/bridge_survey.h"

// Whether a listed bridge could be opened, in the language in force (the
// stable word: BridgeStateWord, contract/result_words.h).
std::string BridgeStateText(const BridgeListing& bridge);

// The listing's line of a bridge: path, USB serial number, strings, state.
std::string BridgeLine(const BridgeListing& bridge);
// The line under it: the controller's name, serial number, versions and
// mode, or why it could not be read; empty when the bridge was not opened.
std::string ControllerLine(const SurveyedBridge& bridge);

// The bridge's fields: path, serial_number, manufacturer, product; when
// `surveyed`, also state, state_text, controller (its fields, or null) and
// controller_error (why it was not read; empty when it was).
JsonObject BridgeJson(const SurveyedBridge& bridge, bool surveyed);

// A refusal's line of a bridge: path and USB serial number; when
// `surveyed`, the controller's serial number or why it could not be read.
std::string CandidateLine(const SurveyedBridge& bridge, bool surveyed);
