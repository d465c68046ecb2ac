// The bridges as the command line's lines show them: in the listing, each
// with the controller behind it, and in the refusals that name what is
// plugged in (their JSON: contract/bridge_json.h).
#pragma once

#include <string>

#include "device/bridge_survey.h"

// The listing's line of a bridge: path, USB serial number, strings, state.
std::string BridgeLine(const BridgeListing& bridge);
// The line under it: the controller's name, serial number, versions and
// mode, or why it could not be read; empty when the bridge was not opened.
std::string ControllerLine(const SurveyedBridge& bridge);

// A refusal's line of a bridge: path and USB serial number; when
// `surveyed`, the controller's serial number or why it could not be read.
std::string CandidateLine(const SurveyedBridge& bridge, bool surveyed);
