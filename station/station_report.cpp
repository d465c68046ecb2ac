/*
 * Turns a unit that has ended into its history record, its text line and its JSON event.
 * ReportUnit settles the record first: it keeps the one the update wrote, or builds one with
 * UnitRecord and stores it through KeepUnitRecord. Only then are the line and the event made,
 * since a lost record changes the outcome that both show. The line gets its names with control
 * characters replaced, the event gets them unchanged. ReportFile announces the file in the same
 * two forms.
 */
#include "station/station_report.h"

#include <algorithm>

#include "base/control_characters.h"
#include "base/json_reader.h"
#include "base/text_format.h"
#include "contract/record_json.h"
#include "device/version_text.h"
#include "history/history_store.h"
#include "texts/language.h"

namespace {

// The record of a unit whose update wrote none: skipped, or refused before
// it sent anything; or of an update that ended without a word, which may
// have written part of the image: a failed update then.
UpdateRecord UnitRecord(const StationUnit& unit, const FirmwareImage& image,
                        const std::string& station) {
    const UnitResult& result = unit.Result();
    UnsentUnit unsent;
    unsent.kind =
        result.outcome == UnitOutcome::kSkipped ? RecordKind::kSkipped : RecordKind::kNotUpdated;
    unsent.bridge = unit.Bridge();
    // A unit can end before its controller was read; a default snapshot then fills the record's
    // place for it.
    unsent.before = unit.Before().value_or(ControllerSnapshot{});
    unsent.startedEpochMs = unit.StartedEpochMs();
    unsent.durationMs = unit.DurationMs();
    // The record takes the English text beside the one that the line and the event show.
    unsent.resultText = result.englishText;
    unsent.shownText = result.text;
    unsent.code = static_cast<int32_t>(result.code);
    UpdateRecord record = RecordUnsentUnit(unsent, image);
    if (!station.empty()) {
        record.station = station;
    }
    record.bayLabel = unit.Bay().label;
    record.bayPort = unit.Bay().port;
    record.attempt = unit.Attempt();
    if (result.updateLeftNoResult) {
        // The record the update began, if it did, is the one completed.
        if (!result.recordUuid.empty()) {
            record.uuid = result.recordUuid;
        }
        // These replace the kind chosen above, so they must come after RecordUnsentUnit has built
        // the record.
        record.kind = RecordKind::kUpdate;
        record.result = LinkResult::kCommError;
        record.bytesWritten = static_cast<uint32_t>(result.bytesReported);
    }
    return record;
}

// An update that ended without a word leaves its own record unfinished:
// that one is completed; one that it never began is written.
HistoryResult KeepUnitRecord(const std::string& historyPath, const UpdateRecord& record) {
    HistoryStore store;
    HistoryResult r = store.Open(historyPath);
    if (r.Ok()) {
        // Complete is tried first, so that a record the update had begun does not get a second one
        // beside it. Append runs only when Complete reports the record missing; any other failure
        // is returned as it is, and a failed Open skips both.
        r = store.Complete(record);
        if (r.missing) {
            r = store.Append(record);
        }
    }
    return r;
}

// A warning may span several lines but is set into the unit's single line: "a\nb" becomes "a b".
std::string OneLineOf(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// A pass shows no reason; the other outcomes carry the result's text. kFailed leaves the switch,
// so the last return also serves a value outside the enumerators.
std::string OutcomeShown(const UnitResult& result) {
    switch (result.outcome) {
        case UnitOutcome::kPassed:
            return SelectText(kTextStationPassed);
        case UnitOutcome::kSkipped:
            return FormatText(SelectText(kTextStationSkippedAs), result.text.c_str());
        case UnitOutcome::kFailed:
            break;
    }
    return FormatText(SelectText(kTextStationFailedAs), result.text.c_str());
}

// The outcome comes from `result`, not from unit.Result(): ReportUnit passes a changed copy when
// the record was lost.
std::string UnitLine(const StationUnit& unit, const UnitResult& result, uint16_t fileVersion,
                     const std::string& sha256, const std::string& station) {
    const std::optional<ControllerSnapshot>& before = unit.Before();
    const std::string serial = before ? std::to_string(before->serialNumber) : "?";
    // Version 0 stands for an unknown one, whether the controller was never read or reported none;
    // UnitJson writes null for the same cases.
    const std::string from = VersionOrDash(before ? before->appVersion : 0);
    const std::string to = VersionText(fileVersion);
    // Tenths of a second, rounded, with a point whatever the locale.
    const uint64_t tenths = (unit.DurationMs() + 50) / 100;
    // 1234 ms gives 1284 / 100 = 12 tenths, shown as 1.2; 1250 ms gives 13, shown as 1.3; 40 ms
    // gives 0.0.
    const std::string seconds = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    // The names, the bridge's path and USB string on one line that obeys
    // nothing of theirs.
    const auto plain = [](const std::string& text) {
        return ReplaceControlCharacters(text, false);
    };
    return FormatText(SelectText(kTextStationLine), plain(station).c_str(),
                      plain(unit.Bay().label).c_str(), plain(unit.Bay().port).c_str(),
                      plain(unit.Bridge().path).c_str(), plain(unit.Bridge().serialNumber).c_str(),
                      serial.c_str(), from.c_str(), to.c_str(), sha256.c_str(),
                      OutcomeShown(result).c_str(), seconds.c_str());
}

// The unit's object: the unit as the station saw it, and its record whole
// (`record`: the update's own, or the one the station wrote), with the
// record's times, bytes, UUID and signature also beside the unit's fields.
JsonObject UnitJson(const StationUnit& unit, const UnitResult& result, uint16_t fileVersion,
                    const std::string& sha256, const std::string& station,
                    const std::optional<JsonValue>& record) {
    const std::optional<ControllerSnapshot>& before = unit.Before();
    JsonObject json;
    json.Add("event", "unit")
        .Add("station", station)
        .Add("bay", JsonObject().Add("label", unit.Bay().label).Add("port", unit.Bay().port))
        .Add("attempt", static_cast<int64_t>(unit.Attempt()))
        .Add("path", unit.Bridge().path)
        .Add("usb_serial", unit.Bridge().serialNumber);
    // What is unknown is written as null instead of being left out, so the event has the same keys
    // for every unit.
    if (before) {
        json.Add("serial_number", static_cast<int64_t>(before->serialNumber));
    } else {
        json.AddNull("serial_number");
    }
    if (before && before->appVersion != 0) {
        json.Add("from", VersionText(before->appVersion));
    } else {
        json.AddNull("from");
    }
    json.Add("to", VersionText(fileVersion))
        .Add("sha256", sha256)
        .Add("outcome", UnitOutcomeWord(result.outcome))
        .Add("code", static_cast<int64_t>(result.code))
        .Add("text", result.text)
        .Add("duration_ms", static_cast<int64_t>(unit.DurationMs()));
    if (!record) {
        // No record could be written: the unit's own times and nothing more.
        const int64_t started = unit.StartedEpochMs();
        // The same six keys as in the full branch below, so both must change together. The end is
        // worked out as start plus duration, since there is no record to take it from.
        return json.Add("started", FormatUtcTime(started))
            .Add("ended", FormatUtcTime(started + static_cast<int64_t>(unit.DurationMs())))
            .Add("bytes_written", static_cast<int64_t>(result.bytesReported))
            .AddNull("record_uuid")
            .AddNull("signature")
            .AddNull("record");
    }
    const JsonValue* signature = record->Find("signature");
    const std::string verdict = signature != nullptr ? signature->TextOf("verdict") : "";
    // Taken from the record and not from the unit's own clock, so that these fields agree with the
    // record nested below.
    json.Add("started", record->TextOf("started"))
        .Add("ended", record->TextOf("ended"))
        .Add("bytes_written", record->IntegerOf("bytes_written"))
        .Add("record_uuid", record->TextOf("uuid"));
    if (verdict.empty()) {
        json.AddNull("signature");
    } else {
        json.Add("signature", verdict);
    }
    return json.AddJson("record", JsonTextOf(*record));
}

}  // namespace

void ReportFile(const FirmwareImage& image, const std::string& sha256, StationOutput& output) {
    const std::string version = VersionText(HeaderAppVersion(image.header));
    const std::string path = ReplaceControlCharacters(image.path, false);
    // The braces widen the codes to unsigned for the format, and would not compile if their type
    // could lose a value that way.
    output.Line(FormatText(SelectText(kTextStationFile), path.c_str(), version.c_str(),
                           unsigned{HeaderProductCode(image.header)},
                           unsigned{HeaderTypeCode(image.header)}, sha256.c_str()));
    output.Event(JsonObject()
                     .Add("event", "file")
                     .Add("path", image.path)
                     .Add("size", static_cast<int64_t>(image.size))
                     .Add("version", version)
                     .Add("product_code", static_cast<int64_t>(HeaderProductCode(image.header)))
                     .Add("type_code", static_cast<int64_t>(HeaderTypeCode(image.header)))
                     .Add("sha256", sha256));
}

// These words go into the JSON event, so they do not pass through SelectText as OutcomeShown's do.
const char* UnitOutcomeWord(UnitOutcome outcome) {
    switch (outcome) {
        case UnitOutcome::kPassed:
            return "passed";
        case UnitOutcome::kSkipped:
            return "skipped";
        case UnitOutcome::kFailed:
            break;
    }
    return "failed";
}

UnitReport ReportUnit(const StationUnit& unit, const FirmwareImage& image,
                      const std::string& sha256, const std::string& historyPath,
                      const std::string& station, StationOutput& output) {
    // A warning from the update itself counts like the station's own: either one fails the unit
    // below.
    std::string warning = unit.Result().historyWarning;
    std::optional<JsonValue> record = unit.Result().updateRecord;
    if (!unit.Result().recordedByUpdate) {
        const UpdateRecord own = UnitRecord(unit, image, station);
        const HistoryResult stored = KeepUnitRecord(historyPath, own);
        if (!stored.Ok()) {
            warning = FormatText(SelectText(kTextHistoryNotWritten), stored.error.c_str());
        } else {
            // Parsed back from the JSON of the record just stored, so that UnitJson reads the
            // station's record and the update's in the same form.
            record = ParseJson(RecordJson(own).Text());
        }
    }
    // A unit without its record is no unit the line can account for.
    UnitResult counted = unit.Result();
    // Only the copy changes: a unit that passed goes out as kFailed with kFileRefused, while
    // unit.Result() still says kPassed. The station loop compares the two outcomes to choose the
    // text on the bay's row.
    if (!warning.empty()) {
        const std::string reason = OneLineOf(warning);
        counted.outcome = UnitOutcome::kFailed;
        counted.code = ExitCode::kFileRefused;
        counted.text = FormatText(SelectText(kTextStationNotRecorded), reason.c_str());
    }
    const uint16_t fileVersion = HeaderAppVersion(image.header);
    output.Line(UnitLine(unit, counted, fileVersion, sha256, station));
    JsonObject json = UnitJson(unit, counted, fileVersion, sha256, station, record);
    // The warning goes out whole here, with its line breaks; the member has to be added before the
    // event is sent.
    if (!warning.empty()) {
        output.Warning(warning);
        json.Add("history_warning", warning);
    }
    output.Event(json);
    // Both values follow from the warning, so a unit that is not recorded is always counted
    // failed. The station loop takes no new units after that.
    return {counted.outcome, warning.empty()};
}
