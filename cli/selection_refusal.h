// How a command ends on a selection of a bridge that names no single one
// (kNoMatch with 8, kSeveral with 10): what was asked, the bridges shown as
// lines and, with --json, as `bridges`.
#pragma once

#include "cli/commands.h"
#include "device/bridge_selection.h"

CommandResult SelectionRefusal(const BridgeSelection& selection, const BridgeRequest& request);
