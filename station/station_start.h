// What a station makes sure of before it takes any controller, whatever its
// front end: the file read once and trusted, its bytes held, the HID library
// bound; then a folder for the units' logs, its own program, and a history
// that can be written (a line's records are its audit). A refusal ends the
// station at once, with its code.
#pragma once

#include <optional>
#include <string>

#include "base/file_descriptor.h"
#include "device/firmware_file.h"
#include "device/firmware_trust.h"
#include "station/station_loop.h"

struct StationFile {
    // How the station ends at once; none: the rest is the station's file.
    std::optional<StationSummary> refused;
    FirmwareLoad load;
    TrustCheck trust;
    // The file's bytes as read, in a sealed memory file (station/held_file.h).
    FileDescriptor held;
};

// Reads `file` once, without a word on the log (its lines would stand among
// the units'), and checks its trust: a valid signature is noted in the
// image; then holds its bytes and looks for the bridges present.
StationFile ReadStationFile(const std::string& file, const FileTrust& trust);

// Fills in what the units share of the file: its name, header, held bytes,
// SHA-256 and the station's own program; and, under the file's line, a
// valid signature's line and event.
void SetStationFile(const StationFile& file, const std::string& name, StationSettings& settings);

// Makes the folder for the units' logs (if any), and checks that the
// program can be started and the history written; none: the station runs.
std::optional<StationSummary> CheckStationSettings(const StationSettings& settings);
