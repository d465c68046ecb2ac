// history: the update history's records, newest first, as text, JSON lines
// or CSV; their summary; a copy of the file.
#include <algorithm>
#include <cctype>

#include "base/text_format.h"
#include "cli/commands.h"
#include "contract/record_json.h"
#include "device/version_text.h"
#include "history/history_location.h"
#include "history/history_stats.h"
#include "history/history_store.h"
#include "texts/language.h"

namespace {

// The application's version, or "-" when there is none (a boot loader, or
// the controller unseen after the update).
std::string ShownVersion(const std::optional<ControllerSnapshot>& controller) {
    return VersionOrDash(controller && controller->application ? controller->appVersion : 0);
}

// One field of a CSV line: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + '"';
}

std::string CsvLine(std::initializer_list<std::string> fields) {
    std::string line;
    bool first = true;
    for (const std::string& field : fields) {
        line += first ? "" : ",";
        line += CsvField(field);
        first = false;
    }
    return line;
}

std::string ForgivenText(const std::vector<ForgivenWrite>& writes) {
    std::string text;
    for (const ForgivenWrite& write : writes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(write.offset);
    }
    return text;
}

const char* kCsvHeader =
    "started,ended,duration_ms,host,user,program_version,bridge_path,bridge_serial,"
    "serial_number,name_before,mode_before,app_version_before,boot_version_before,"
    "name_after,mode_after,app_version_after,boot_version_after,file_name,file_path,file_size,"
    "file_sha256,file_version,product_code,type_code,bytes_written,forgiven_offsets,outcome,"
    "result_code,result_text,shown_text,uuid,serial_number_after,signature_verdict,"
    "signature_key_id";

std::string ModeWord(const ControllerSnapshot& controller) {
    return controller.application ? "application" : "boot-loader";
}

std::string RecordCsv(const UpdateRecord& r) {
    const auto number = [](uint64_t value) { return std::to_string(value); };
    const std::optional<ControllerSnapshot> before = r.before;
    return CsvLine({r.started,
                    r.ended,
                    number(r.durationMs),
                    r.host,
                    r.user,
                    r.programVersion,
                    r.bridge.path,
                    r.bridge.serialNumber,
                    number(r.before.serialNumber),
                    r.before.name,
                    ModeWord(r.before),
                    ShownVersion(before),
                    VersionText(r.before.bootVersion),
                    r.after ? r.after->name : "",
                    r.after ? ModeWord(*r.after) : "",
                    ShownVersion(r.after),
                    r.after ? VersionText(r.after->bootVersion) : "",
                    r.fileName,
                    r.filePath,
                    number(r.fileSize),
                    r.fileSha256,
                    VersionText(r.fileVersion),
                    number(r.productCode),
                    number(r.typeCode),
                    number(r.bytesWritten),
                    ForgivenText(r.forgivenWrites),
                    OutcomeWord(r),
                    r.finished ? std::to_string(r.code) : "",
                    r.resultText,
                    r.shownText,
                    r.uuid,
                    r.after ? number(r.after->serialNumber) : "",
                    r.signatureVerdict,
                    r.signatureKeyId});
}

// Date, controller serial, from → to, file, outcome: what a person scans for.
std::string RecordLine(const UpdateRecord& r) {
    return FormatText("%s  %10u  %s → %s  %s  %s", r.started.c_str(), r.before.serialNumber,
                      ShownVersion(r.before).c_str(), ShownVersion(r.after).c_str(),
                      r.fileName.c_str(), OutcomeText(r));
}

// The words of --outcome, for the refusal of another.
std::string OutcomeWords() {
    std::string words;
    for (const char* word : kOutcomeWords) {
        words += (words.empty() ? "" : ", ") + std::string(word);
    }
    return words;
}

// --sha256's value, lower case; empty when it is none.
std::string NormalSha256(const std::string& text) {
    std::string normal;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return {};
        }
        normal += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return normal.size() == 64 ? normal : std::string();
}

std::string Percent(uint32_t part, uint32_t whole) {
    return whole == 0 ? "-" : FormatDecimal(100.0 * part / whole, 1) + " %";
}

std::string Seconds(const std::optional<uint64_t>& ms) {
    return ms ? FormatDecimal(static_cast<double>(*ms) / 1000.0, 1) : "-";
}

void AddMs(JsonObject& json, const char* key, const std::optional<uint64_t>& ms) {
    if (ms) {
        json.Add(key, static_cast<int64_t>(*ms));
    } else {
        json.AddNull(key);
    }
}

void ShowStats(const HistoryStats& stats, Output& output) {
    output.Line(FormatText(SelectText(kTextCliStatsUnits), static_cast<int>(stats.units),
                           static_cast<int>(stats.records)));
    output.Line(FormatText(SelectText(kTextCliStatsYield),
                           Percent(stats.passedFirst, stats.units).c_str(),
                           Percent(stats.passedFinal, stats.units).c_str()));
    output.Line(FormatText(SelectText(kTextCliStatsCycle), Seconds(stats.medianCycleMs).c_str(),
                           Seconds(stats.p95CycleMs).c_str()));
    const struct {
        LocalizedText heading;
        const std::vector<FailureCount>& counts;
    } groups[] = {{kTextCliStatsByReason, stats.byReason},
                  {kTextCliStatsByVersion, stats.byVersion},
                  {kTextCliStatsByHost, stats.byHost}};
    for (const auto& group : groups) {
        output.Line(SelectText(group.heading));
        for (const FailureCount& count : group.counts) {
            output.Line(FormatText("  %6u  %s", count.count, count.key.c_str()));
        }
    }
    JsonObject json;
    json.Add("event", "stats")
        .Add("records", static_cast<int64_t>(stats.records))
        .Add("units", static_cast<int64_t>(stats.units))
        .Add("passed_first", static_cast<int64_t>(stats.passedFirst))
        .Add("passed_final", static_cast<int64_t>(stats.passedFinal));
    if (stats.units != 0) {
        json.AddDecimal("first_pass_yield", static_cast<double>(stats.passedFirst) / stats.units, 4)
            .AddDecimal("final_yield", static_cast<double>(stats.passedFinal) / stats.units, 4);
    } else {
        json.AddNull("first_pass_yield").AddNull("final_yield");
    }
    AddMs(json, "median_cycle_ms", stats.medianCycleMs);
    AddMs(json, "p95_cycle_ms", stats.p95CycleMs);
    const auto items = [](const std::vector<FailureCount>& counts, const char* key) {
        std::vector<JsonObject> list;
        for (const FailureCount& count : counts) {
            list.push_back(
                JsonObject().Add(key, count.key).Add("count", static_cast<int64_t>(count.count)));
        }
        return list;
    };
    json.Add("failures_by_reason", items(stats.byReason, "reason"))
        .Add("failures_by_file_version", items(stats.byVersion, "file_version"))
        .Add("failures_by_host", items(stats.byHost, "host"));
    output.Event(json);
}

}  // namespace

CommandResult RunHistory(const CliOptions& options, Output& output) {
    HistoryQuery query{options.serialNumber, options.since, options.limit,
                       options.outcome,      options.host,  {}};
    if (!options.outcome.empty() && std::ranges::find_if(kOutcomeWords, [&](const char* word) {
                                        return options.outcome == word;
                                    }) == std::end(kOutcomeWords)) {
        return {ExitCode::kUsage, FormatText(SelectText(kTextCliBadOutcome),
                                             options.outcome.c_str(), OutcomeWords().c_str())};
    }
    if (!options.sha256.empty()) {
        query.sha256 = NormalSha256(options.sha256);
        if (query.sha256.empty()) {
            return {ExitCode::kUsage,
                    FormatText(SelectText(kTextCliHistoryBadSha256), options.sha256.c_str())};
        }
    }
    // Reading never creates a history: a place with none is said as such.
    const std::string path = HistoryPathFromEnvironment(options.historyFile);
    HistoryStore store;
    HistoryResult r = store.OpenForReading(path);
    if (r.missing) {
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextCliHistoryMissing), path.c_str())};
    }
    if (r.Ok() && !options.exportFile.empty()) {
        r = store.Export(options.exportFile);
        if (!r.Ok()) {
            return {ExitCode::kFileRefused,
                    FormatText(SelectText(kTextCliHistoryNotExported), r.error.c_str())};
        }
        return {ExitCode::kSuccess,
                FormatText(SelectText(kTextCliHistoryExported), options.exportFile.c_str())};
    }
    if (r.Ok() && options.stats) {
        HistoryStats stats;
        r = ComputeHistoryStats(store, query, stats);
        if (r.Ok()) {
            ShowStats(stats, output);
            return {ExitCode::kSuccess, {}};
        }
    }
    if (r.Ok() && options.csv) {
        output.Line(kCsvHeader);
    }
    // One record at a time, written as it is read.
    int count = 0;
    if (r.Ok()) {
        r = store.ForEach(query, [&](const UpdateRecord& record) {
            if (options.csv) {
                output.Line(RecordCsv(record));
            } else {
                output.Line(RecordLine(record));
            }
            output.Event(JsonObject().Add("event", "record").Append(RecordJson(record)));
            ++count;
            return true;
        });
    }
    if (!r.Ok()) {
        // A history that cannot be read is a file refused, as a firmware file is.
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextHistoryUnreadable), r.error.c_str())};
    }
    // CSV is for a program: nothing but the table on standard output.
    if (options.csv) {
        return {ExitCode::kSuccess, {}};
    }
    return {ExitCode::kSuccess, FormatText(SelectText(kTextCliHistoryCount), count)};
}
