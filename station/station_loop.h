// The station: every bridge watched, each controller that appears updated
// at once, several side by side, each in child processes of its own; every
// unit ends in a line and a record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "contract/exit_code.h"
#include "device/firmware_file.h"
#include "station/station_board.h"
#include "station/station_output.h"
#include "station/station_unit.h"

// What a station runs with, made from its front end's options.
struct StationSettings {
    StationSetup setup;             // what every unit shares
    std::string historyPath;        // where the units' records go
    std::optional<uint32_t> count;  // how many controllers it takes; none: until a stop
    // The line's server, named: the records are sent in the background
    // (station/station_sender.h), the child finding the server in its
    // environment; false: they stay in the local history.
    bool sendToServer = false;
    // What the front end says of the file under its first line: lines of
    // text (a valid signature's) and their JSON events.
    std::vector<std::string> fileLines;
    std::vector<JsonObject> fileEvents;
};

// How a station's run ended: its code, its summary, and the members of its
// JSON result.
struct StationSummary {
    ExitCode code = ExitCode::kSuccess;
    std::string text;
    JsonObject extra;
};

// Runs until `settings.count` units have ended or, once `stopAsked` says so,
// until the running units have stopped. `image`: the file, loaded once. Each
// unit's end goes to `output`, what the bays do and the tally to `board`.
StationSummary RunStationLoop(const StationSettings& settings, const FirmwareImage& image,
                              StationOutput& output, StationBoard& board,
                              const std::function<bool()>& stopAsked);
