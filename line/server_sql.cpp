/*
 * Turns update records into the text parameters of an insert, turns selected rows back into
 * records, and holds the schema and the SQL pieces used around them. The order of kColumns ties it
 * together: RecordParameters writes by position and RecordFromRow reads by the same index, so a
 * column added or moved means changing both, their literal indices and the table. Values travel as
 * text, with NULL kept apart: a flag on the way out, a null pointer on the way in.
 */
#include "line/server_sql.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "history/record_conversion.h"

namespace {

// The columns of a record, in the order of the insert's parameters and of
// the select's results: the local history's, then where on the line.
constexpr const char* kColumns[] = {
    "started",
    "ended",
    "duration_ms",
    "host",
    "user_name",
    "program_version",
    "bridge_path",
    "bridge_serial",
    "before_name",
    "before_serial",
    "before_app_version",
    "before_boot_version",
    "before_application",
    "after_name",
    "after_serial",
    "after_app_version",
    "after_boot_version",
    "after_application",
    "file_name",
    "file_path",
    "file_size",
    "file_sha256",
    "file_version",
    "product_code",
    "type_code",
    "bytes_written",
    "forgiven_writes",
    "result_code",
    "result_text",
    "shown_text",
    "kind",
    "uuid",
    "exit_code",
    "outcome",
    "signature_verdict",
    "signature_key_id",
    "station",
    "bay_label",
    "bay_port",
    "attempt",
    "started_ms",
};

// Takes unsigned values only: a negative one would wrap, -1 becoming 18446744073709551615, which
// is why RecordParameters gives its signed codes to std::to_string directly.
std::string Number(uint64_t value) {
    return std::to_string(value);
}

// from_chars leaves `value` as it was when it fails, so NULL, empty text, text without leading
// digits and a number beyond int64_t all give 0. It stops at the first other character: "12ab"
// gives 12.
int64_t Integer(const char* text) {
    int64_t value = 0;
    if (text != nullptr) {
        std::from_chars(text, text + std::char_traits<char>::length(text), value);
    }
    return value;
}

// A std::string must not be built from a null pointer, so NULL becomes empty text. Where the two
// differ in meaning, test the pointer first, as RecordFromRow does with f[13].
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

// The start ("2026-12-16T17:45:03.120Z") in milliseconds since the epoch, 0
// when it is no such time: the summary orders a unit's records by it.
int64_t EpochMs(const std::string& started) {
    std::tm time{};
    int ms = 0;
    // All seven numbers have to be read: "2026-12-16T17:45:03Z" stops at the missing ".", after
    // six, and gives 0.
    if (std::sscanf(started.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &time.tm_year, &time.tm_mon,
                    &time.tm_mday, &time.tm_hour, &time.tm_min, &time.tm_sec, &ms) != 7) {
        return 0;
    }
    // std::tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11.
    time.tm_year -= 1900;
    time.tm_mon -= 1;
    // timegm reads the fields as UTC whatever the process's time zone; mktime would shift the
    // result by the local offset. 2026-12-16T17:45:03.120Z gives 1797443103 seconds, hence
    // 1797443103120.
    return static_cast<int64_t>(::timegm(&time)) * 1000 + ms;
}

}  // namespace

// Several statements in one string, which PostgreSQL takes only as a simple query without
// parameters. `id` and `received` are filled by their defaults and so are not in kColumns. In the
// view, an unfinished record has `passed` false although its exit_code is NULL, since false AND
// NULL is false; a CASE without ELSE leaves the version NULL when no application was there.
const char* const kCreateServerSchema =
    "CREATE TABLE updates ("
    " id bigserial PRIMARY KEY,"
    " received timestamptz NOT NULL DEFAULT now(),"
    " started text NOT NULL, ended text NOT NULL, duration_ms bigint NOT NULL,"
    " host text NOT NULL, user_name text NOT NULL, program_version text NOT NULL,"
    " bridge_path text NOT NULL, bridge_serial text NOT NULL,"
    " before_name text NOT NULL, before_serial bigint NOT NULL,"
    " before_app_version integer NOT NULL, before_boot_version integer NOT NULL,"
    " before_application boolean NOT NULL,"
    " after_name text, after_serial bigint, after_app_version integer,"
    " after_boot_version integer, after_application boolean,"
    " file_name text NOT NULL, file_path text NOT NULL, file_size bigint NOT NULL,"
    " file_sha256 text NOT NULL, file_version integer NOT NULL,"
    " product_code integer NOT NULL, type_code integer NOT NULL,"
    " bytes_written bigint NOT NULL, forgiven_writes text NOT NULL,"
    " result_code integer NOT NULL, result_text text NOT NULL, shown_text text NOT NULL,"
    " kind integer NOT NULL, uuid text NOT NULL UNIQUE, exit_code integer,"
    " outcome text NOT NULL, signature_verdict text NOT NULL, signature_key_id text NOT NULL,"
    " station text NOT NULL, bay_label text NOT NULL, bay_port text NOT NULL,"
    " attempt integer NOT NULL,"
    // The start as a number: a unit's first and last record found quickly.
    " started_ms bigint NOT NULL DEFAULT 0);"
    // A unit's records by its serial before or after, those since a date,
    // those of a station.
    "CREATE INDEX updates_by_serial ON updates (before_serial);"
    "CREATE INDEX updates_by_serial_after ON updates (after_serial);"
    "CREATE INDEX updates_by_start ON updates (started);"
    "CREATE INDEX updates_by_station ON updates (station, started);"
    // What a line's MES reads: one row a record, the unit by its serial.
    "CREATE VIEW touchflash_units AS SELECT"
    " uuid,"
    " CASE WHEN after_serial IS NOT NULL AND after_serial <> 0 THEN after_serial"
    " ELSE before_serial END AS serial_number,"
    " station, bay_label, bay_port, attempt, host,"
    " started, ended, duration_ms, outcome, exit_code,"
    " outcome <> 'unfinished' AND exit_code = 0 AS passed,"
    " result_text,"
    " CASE WHEN before_application THEN before_app_version END AS version_before,"
    " CASE WHEN after_application THEN after_app_version END AS version_after,"
    " file_name, file_version, file_sha256, signature_verdict, signature_key_id,"
    " bytes_written, program_version, received"
    " FROM updates;";

// The same expression as the view's serial_number; change both together or the two will name
// different units. A serial of 0 after the update counts as none: 0 after and 1234 before gives
// 1234.
const char* const kServerUnitKey =
    "CASE WHEN after_serial IS NOT NULL AND after_serial <> 0 THEN after_serial"
    " ELSE before_serial END";
// Matches the view's `passed`. The parentheses keep it whole inside a larger expression: a NOT in
// front would otherwise bind to the first comparison alone.
const char* const kServerPassed = "(outcome <> 'unfinished' AND exit_code = 0)";
const char* const kServerUnitOrder = "started_ms";

std::string ServerColumnList() {
    std::string list;
    for (const char* name : kColumns) {
        list += list.empty() ? "" : ", ";
        list += name;
    }
    return list;
}

int ServerColumnCount() {
    return static_cast<int>(std::size(kColumns));
}

void RecordParameters(const UpdateRecord& r, std::vector<std::string>& values,
                      std::vector<bool>& nulls) {
    const auto boolean = [](bool value) { return std::string(value ? "t" : "f"); };
    // Without a controller seen afterwards, a default snapshot stands in, so that the list below
    // keeps its length and positions; the flags set after it mark those five values as NULL.
    const ControllerSnapshot after = r.after.value_or(ControllerSnapshot{});
    // Entry i belongs to kColumns[i]. The indices used further down depend on this: 13 to 17 are
    // the after_ columns, 32 is exit_code. A record without a station is stored under its host's
    // name, so the station filter can find it.
    values = {r.started,
              r.ended,
              Number(r.durationMs),
              r.host,
              r.user,
              r.programVersion,
              r.bridge.path,
              r.bridge.serialNumber,
              r.before.name,
              Number(r.before.serialNumber),
              Number(r.before.appVersion),
              Number(r.before.bootVersion),
              boolean(r.before.application),
              after.name,
              Number(after.serialNumber),
              Number(after.appVersion),
              Number(after.bootVersion),
              boolean(after.application),
              r.fileName,
              r.filePath,
              Number(r.fileSize),
              r.fileSha256,
              Number(r.fileVersion),
              Number(r.productCode),
              Number(r.typeCode),
              Number(r.bytesWritten),
              ForgivenWritesColumn(r.forgivenWrites),
              std::to_string(static_cast<int32_t>(r.result)),
              r.resultText,
              r.shownText,
              std::to_string(static_cast<int32_t>(r.kind)),
              r.uuid,
              std::to_string(r.code),
              OutcomeWord(r),
              r.signatureVerdict,
              r.signatureKeyId,
              r.station.empty() ? r.host : r.station,
              r.bayLabel,
              r.bayPort,
              Number(r.attempt),
              std::to_string(EpochMs(r.started))};
    // Sets every flag anew, so a vector reused from an earlier record keeps none of its NULLs.
    nulls.assign(values.size(), false);
    // Unseen after the update: no controller after it; unfinished: no code yet.
    for (int i = 13; i < 18 && !r.after; ++i) {
        nulls[i] = true;
    }
    nulls[32] = !r.finished;
}

// Needs at least 40 fields, f[0] to f[39], as the indices are not checked. The last column,
// started_ms, is not read back: it is derived from `started`.
UpdateRecord RecordFromRow(const std::vector<const char*>& f) {
    // Reads five columns in a row from `first`: name, serial, application version, boot version,
    // application. PostgreSQL's text form of a boolean is "t" or "f", so NULL reads as false.
    const auto snapshot = [&f](int first) {
        return ControllerSnapshot{Text(f[first]), static_cast<uint32_t>(Integer(f[first + 1])),
                                  static_cast<uint16_t>(Integer(f[first + 2])),
                                  static_cast<uint16_t>(Integer(f[first + 3])),
                                  Text(f[first + 4]) == "t"};
    };
    UpdateRecord r;
    r.started = Text(f[0]);
    r.ended = Text(f[1]);
    r.durationMs = static_cast<uint64_t>(Integer(f[2]));
    r.host = Text(f[3]);
    r.user = Text(f[4]);
    r.programVersion = Text(f[5]);
    r.bridge = {Text(f[6]), Text(f[7])};
    r.before = snapshot(8);
    // The name decides for all five columns, as RecordParameters makes them NULL together. An
    // empty name is not NULL and still gives a snapshot.
    if (f[13] != nullptr) {
        r.after = snapshot(13);
    }
    r.fileName = Text(f[18]);
    r.filePath = Text(f[19]);
    r.fileSize = static_cast<uint32_t>(Integer(f[20]));
    r.fileSha256 = Text(f[21]);
    r.fileVersion = static_cast<uint16_t>(Integer(f[22]));
    r.productCode = static_cast<uint8_t>(Integer(f[23]));
    r.typeCode = static_cast<uint8_t>(Integer(f[24]));
    r.bytesWritten = static_cast<uint32_t>(Integer(f[25]));
    r.forgivenWrites = ParseForgivenWritesColumn(Text(f[26]));
    r.result = static_cast<LinkResult>(Integer(f[27]));
    r.resultText = Text(f[28]);
    r.shownText = Text(f[29]);
    r.kind = static_cast<RecordKind>(Integer(f[30]));
    r.uuid = Text(f[31]);
    // A NULL exit_code becomes 0 here, the same as a success; only `finished`, taken from the
    // outcome, tells an unfinished record apart.
    r.code = static_cast<int32_t>(Integer(f[32]));
    r.finished = Text(f[33]) != "unfinished";
    r.signatureVerdict = Text(f[34]);
    r.signatureKeyId = Text(f[35]);
    // May be the host's name, where the record was sent without a station.
    r.station = Text(f[36]);
    r.bayLabel = Text(f[37]);
    r.bayPort = Text(f[38]);
    r.attempt = static_cast<uint32_t>(Integer(f[39]));
    return r;
}

std::string ServerWhereClause(const HistoryQuery& query, std::vector<std::string>& parameters,
                              const std::string& extra) {
    std::vector<std::string> terms;
    // Numbers each placeholder by the vector's size after the push, so values already in it are
    // counted: with two present, the next is $3. Only the placeholder enters the SQL, never the
    // value.
    const auto parameter = [&parameters](const std::string& value) {
        parameters.push_back(value);
        std::string placeholder = "$";
        placeholder += std::to_string(parameters.size());
        return placeholder;
    };
    if (query.serialNumber) {
        // One parameter used twice, so a unit whose serial changed in the update is found under
        // either.
        const std::string serial = parameter(std::to_string(*query.serialNumber));
        terms.push_back("(before_serial = " + serial + " OR after_serial = " + serial + ")");
    }
    if (!query.since.empty()) {
        // Compared as text, which follows time because the fields have fixed widths, largest unit
        // first. A bare date such as 2026-12-16 includes that whole day.
        terms.push_back("started >= " + parameter(query.since));
    }
    if (!query.host.empty()) {
        terms.push_back("host = " + parameter(query.host));
    }
    if (!query.sha256.empty()) {
        terms.push_back("file_sha256 = " + parameter(query.sha256));
    }
    if (!query.station.empty()) {
        terms.push_back("station = " + parameter(query.station));
    }
    if (!query.outcome.empty()) {
        terms.push_back("outcome = " + parameter(query.outcome));
    }
    if (!extra.empty()) {
        // Goes in as SQL, unquoted and without a parameter. Terms are joined by AND, so an OR
        // inside it needs its own parentheses.
        terms.push_back(extra);
    }
    // A host and an outcome give " WHERE host = $1 AND outcome = $2" when `parameters` starts
    // empty.
    std::string where;
    for (const std::string& term : terms) {
        where += where.empty() ? " WHERE " : " AND ";
        where += term;
    }
    return where;
}
