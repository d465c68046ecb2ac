// What a station says of a unit that ended: its line (or JSON object) and
// its record in the update history, where its update left none.
#pragma once

#include <string>

#include "device/firmware_file.h"
#include "station/station_output.h"
#include "station/station_unit.h"

// The station's first words: the file it holds, its version, product, type
// and SHA-256 (`sha256`), as a line or a `file` event.
void ReportFile(const FirmwareImage& image, const std::string& sha256, StationOutput& output);

// Writes the unit's record unless its update wrote its own, then its line
// or JSON object (with a warning on standard error when the record could
// not be written). `image`: the file held, of SHA-256 `sha256`;
// `historyPath`: where the records go; `station`: the station's name.
// How a reported unit counts: failed, whatever it was, when its record
// could not be written.
struct UnitReport {
    UnitOutcome counted = UnitOutcome::kFailed;
    bool recorded = false;
};
UnitReport ReportUnit(const StationUnit& unit, const FirmwareImage& image,
                      const std::string& sha256, const std::string& historyPath,
                      const std::string& station, StationOutput& output);

// A stable word for a unit's outcome: "passed", "skipped" or "failed".
const char* UnitOutcomeWord(UnitOutcome outcome);
