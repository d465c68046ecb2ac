/*
 * Turns a record into text, either as one CSV line under a fixed header or as one short line for a
 * list. Both take the application versions through ShownVersion, so a missing one reads the same
 * in each. Neither adds a line end.
 */
#include "history/record_text.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "base/text_format.h"
#include "device/version_text.h"

// The names pair with RecordCsvLine's values by position alone; a column added, moved or removed
// here needs the same change there, or later values land under the wrong names.
const char* const kRecordCsvHeader =
    "started,ended,duration_ms,host,user,program_version,bridge_path,bridge_serial,"
    "serial_number,name_before,mode_before,app_version_before,boot_version_before,"
    "name_after,mode_after,app_version_after,boot_version_after,file_name,file_path,file_size,"
    "file_sha256,file_version,product_code,type_code,bytes_written,forgiven_offsets,outcome,"
    "result_code,result_text,shown_text,uuid,serial_number_after,signature_verdict,"
    "signature_key_id,station,bay_label,bay_port,attempt";

namespace {

// The application's version, or "-" when there is none (a boot loader, or
// the controller unseen after the update).
std::string ShownVersion(const std::optional<ControllerSnapshot>& controller) {
    // 0 stands for no version here, so an application that reports version 0 shows as a dash too.
    return VersionOrDash(controller && controller->application ? controller->appVersion : 0);
}

// One field of a CSV line: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the field is doubled, so 8" pipe becomes "8"" pipe".
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + '"';
}

std::string CsvLine(std::initializer_list<std::string> fields) {
    std::string line;
    bool first = true;
    for (const std::string& field : fields) {
        // The flag, not an empty line, tells the first field: with an empty first field, {"", "a"}
        // must give ",a", or the columns would shift.
        line += first ? "" : ",";
        line += CsvField(field);
        first = false;
    }
    return line;
}

// Offsets only, without the codes the database column keeps. Spaces part them, as in "16 48", so
// the field needs no quoting.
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

std::string ModeWord(const ControllerSnapshot& controller) {
    return controller.application ? "application" : "boot-loader";
}

}  // namespace

// Without a controller seen afterwards, its name, mode, boot version and serial number are left
// blank, while its application version is a dash. The result code is blank until the record is
// finished, so that an unfinished update cannot be read as having ended with code 0.
std::string RecordCsvLine(const UpdateRecord& r) {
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
                    r.signatureKeyId,
                    r.station,
                    r.bayLabel,
                    r.bayPort,
                    number(r.attempt)});
}

// The serial number is right-aligned to ten places, enough for the largest 32-bit value,
// 4294967295, so the columns after it line up. The c_str() pointers belong to temporaries that
// last until FormatText has returned.
std::string RecordLine(const UpdateRecord& r) {
    return FormatText("%s  %10u  %s → %s  %s  %s", r.started.c_str(), r.before.serialNumber,
                      ShownVersion(r.before).c_str(), ShownVersion(r.after).c_str(),
                      r.fileName.c_str(), OutcomeText(r));
}
