// history: the update history's records, newest first, as text, JSON lines
// or CSV.
#include "base/text_format.h"
#include "cli/commands.h"
#include "contract/record_json.h"
#include "device/version_text.h"
#include "history/history_location.h"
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
    "result_code,result_text,shown_text";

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
                    std::to_string(static_cast<int32_t>(r.result)),
                    r.resultText,
                    r.shownText});
}

// Date, controller serial, from → to, file, outcome: what a person scans for.
std::string RecordLine(const UpdateRecord& r) {
    return FormatText("%s  %10u  %s → %s  %s  %s", r.started.c_str(), r.before.serialNumber,
                      ShownVersion(r.before).c_str(), ShownVersion(r.after).c_str(),
                      r.fileName.c_str(), OutcomeText(r));
}

}  // namespace

CommandResult RunHistory(const CliOptions& options, Output& output) {
    HistoryStore store;
    HistoryResult r = store.Open(HistoryPathFromEnvironment(options.historyFile));
    std::vector<UpdateRecord> records;
    if (r.Ok()) {
        r = store.Read({options.serialNumber, options.since, options.limit}, records);
    }
    if (!r.Ok()) {
        // A history that cannot be read is a file refused, as a firmware file is.
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextHistoryUnreadable), r.error.c_str())};
    }
    if (options.csv) {
        output.Line(kCsvHeader);
    }
    for (const UpdateRecord& record : records) {
        if (options.csv) {
            output.Line(RecordCsv(record));
        } else {
            output.Line(RecordLine(record));
        }
        output.Event(JsonObject().Add("event", "record").Append(RecordJson(record)));
    }
    // CSV is for a program: nothing but the table on standard output.
    if (options.csv) {
        return {ExitCode::kSuccess, {}};
    }
    return {ExitCode::kSuccess,
            FormatText(SelectText(kTextCliHistoryCount), static_cast<int>(records.size()))};
}
