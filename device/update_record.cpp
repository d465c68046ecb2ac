#include "device/update_record.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <span>

#include "base/program_version.h"
#include "base/sha256.h"
#include "base/text_format.h"
#include "link/bridge.h"
#include "link/commands.h"
#include "texts/language.h"

namespace {

std::string HostName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

// The account the program runs as; $USER only when the account has no name.
std::string UserName() {
    if (const passwd* account = getpwuid(geteuid()); account != nullptr) {
        return account->pw_name;
    }
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// Where and by whom, and the file: what every record starts with.
void FillStart(UpdateRecord& record, const FirmwareImage& image) {
    record.host = HostName();
    record.user = UserName();
    record.programVersion = ProgramVersion;
    record.filePath = FullPath(image.path);
    record.fileName = std::filesystem::path(image.path).filename().string();
    record.fileSize = image.size;
    record.fileSha256 = FormatSha256(ComputeSha256(std::span(image.bytes).first(image.size)));
    record.fileVersion = HeaderAppVersion(image.header);
    record.productCode = HeaderProductCode(image.header);
    record.typeCode = HeaderTypeCode(image.header);
}

// Updated, yet some chunk's answer was lost and forgiven: that chunk may be
// missing (the first block to a running application, which restarts, is
// never in the tally).
bool Incomplete(const UpdateRecord& record) {
    return record.result == LinkResult::kOk && !record.forgivenWrites.empty();
}

}  // namespace

int64_t NowEpochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ControllerSnapshot DescribeController(const DeviceInfo& info) {
    return {InfoDisplayName(info), InfoSerialNumber(info), InfoAppVersion(info),
            InfoBootVersion(info), InfoRawName(info) == kApplicationSignature};
}

const char* OutcomeWord(LinkResult result) {
    switch (result) {
        case LinkResult::kOk:
            return "updated";
        case LinkResult::kNotStarted:
            return "not-confirmed";
        case LinkResult::kStopped:
            return "interrupted";
        default:
            return "link-failure";
    }
}

const char* OutcomeText(LinkResult result) {
    switch (result) {
        case LinkResult::kOk:
            return SelectText(kTextOutcomeUpdated);
        case LinkResult::kNotStarted:
            return SelectText(kTextOutcomeNotConfirmed);
        case LinkResult::kStopped:
            return SelectText(kTextOutcomeInterrupted);
        default:
            return SelectText(kTextOutcomeLinkFailed);
    }
}

const char* OutcomeWord(const UpdateRecord& record) {
    switch (record.kind) {
        case RecordKind::kSkipped:
            return "skipped";
        case RecordKind::kNotUpdated:
            return "not-updated";
        case RecordKind::kUpdate:
            break;
    }
    return Incomplete(record) ? "incomplete" : OutcomeWord(record.result);
}

const char* OutcomeText(const UpdateRecord& record) {
    switch (record.kind) {
        case RecordKind::kSkipped:
            return SelectText(kTextOutcomeSkipped);
        case RecordKind::kNotUpdated:
            return SelectText(kTextOutcomeNotUpdated);
        case RecordKind::kUpdate:
            break;
    }
    return Incomplete(record) ? SelectText(kTextOutcomeIncomplete) : OutcomeText(record.result);
}

UpdateRecord RecordUnsentUnit(const UnsentUnit& unit, const FirmwareImage& image) {
    UpdateRecord record;
    record.kind = unit.kind;
    FillStart(record, image);
    record.started = FormatUtcTime(unit.startedEpochMs);
    record.ended = FormatUtcTime(unit.startedEpochMs + static_cast<int64_t>(unit.durationMs));
    record.durationMs = unit.durationMs;
    record.bridge = unit.bridge;
    record.before = unit.before;
    if (unit.kind == RecordKind::kSkipped) {
        record.after = unit.before;
    }
    record.resultText = unit.resultText;
    record.shownText = unit.shownText;
    return record;
}

std::string FormatUtcTime(int64_t epochMs) {
    const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return FormatText("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                      static_cast<int>(epochMs % 1000));
}

UpdateRecorder::UpdateRecorder(const DeviceInfo& before, const FirmwareImage& image)
    : start_(std::chrono::steady_clock::now()) {
    ClearWriteTally();
    record_.started = FormatUtcTime(NowEpochMs());
    FillStart(record_, image);
    record_.bridge = LastOpenedBridge();
    record_.before = DescribeController(before);
}

UpdateRecord UpdateRecorder::Finish(const std::optional<DeviceInfo>& after, LinkResult result,
                                    const std::string& shownText) {
    UpdateRecord record = record_;
    record.ended = FormatUtcTime(NowEpochMs());
    record.durationMs = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - start_)
                                                  .count());
    const WriteTally& tally = CurrentWriteTally();
    record.bytesWritten = tally.bytesWritten;
    record.forgivenWrites = tally.forgiven;
    if (after) {
        record.after = DescribeController(*after);
    }
    record.result = result;
    record.resultText = LinkResultTextFor(result, kLanguageEnglish);
    record.shownText = shownText;
    return record;
}
