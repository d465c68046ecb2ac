#include "device/update_record.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <span>
#include <string_view>

#include "base/program_version.h"
#include "base/text_format.h"
#include "base/utf8_path.h"
#include "device/account_names.h"
#include "link/bridge.h"
#include "link/commands.h"
#include "texts/language.h"

namespace {

// The command line's exit codes an update's end gives (contract/exit_code.h,
// whose test holds these to it).
constexpr int32_t kCodeUpdated = 0;
constexpr int32_t kCodeLinkFailure = 1;
constexpr int32_t kCodeNotConfirmed = 9;
constexpr int32_t kCodeIncomplete = kIncompleteUpdateCode;
constexpr int32_t kCodeHungUp = 129;
constexpr int32_t kCodeInterrupted = 130;
constexpr int32_t kCodePipeClosed = 141;

}  // namespace

int32_t CodeOfUpdateResult(LinkResult result) {
    switch (result) {
        case LinkResult::kOk:
            return kCodeUpdated;
        case LinkResult::kNotStarted:
            return kCodeNotConfirmed;
        case LinkResult::kStopped:
            return kCodeInterrupted;
        default:
            return kCodeLinkFailure;
    }
}

namespace {

std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(PathFromUtf8(path), error);
    return error ? path : Utf8OfPath(full.lexically_normal());
}

// Where and by whom, and the file: what every record starts with.
void FillStart(UpdateRecord& record, const FirmwareImage& image) {
    record.host = HostName();
    record.user = UserName();
    record.programVersion = ProgramVersion;
    record.filePath = FullPath(image.path);
    record.fileName = Utf8OfPath(PathFromUtf8(image.path).filename());
    record.fileSize = image.size;
    record.fileSha256 = ImageSha256(image);
    record.fileVersion = HeaderAppVersion(image.header);
    record.productCode = HeaderProductCode(image.header);
    record.typeCode = HeaderTypeCode(image.header);
    record.signatureVerdict = image.signatureVerdict;
    record.signatureKeyId = image.signatureKeyId;
}

}  // namespace

// This is the wall clock, used for the two time stamps only. If the clock is set during an update,
// their difference need not match the duration.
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
        // Results without a case of their own end here, so a new LinkResult value reads as a link
        // failure. OutcomeText groups the results in the same way and has to change together with
        // this.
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
    if (!record.finished) {
        return "unfinished";
    }
    switch (record.code) {
        case kCodeUpdated:
            return "updated";
        case kCodeNotConfirmed:
            return "not-confirmed";
        case kCodeIncomplete:
            return "incomplete";
        case kCodeHungUp:
        case kCodeInterrupted:
        case kCodePipeClosed:
            return "interrupted";
        default:
            return "link-failure";
    }
}

bool IsOutcomeWord(const std::string& word) {
    return std::ranges::find(kOutcomeWords, word) != std::end(kOutcomeWords);
}

std::string OutcomeWordList() {
    std::string words;
    for (const char* word : kOutcomeWords) {
        words += (words.empty() ? "" : ", ") + std::string(word);
    }
    return words;
}

const char* OutcomeText(const UpdateRecord& record) {
    const std::string_view word = OutcomeWord(record);
    const struct {
        std::string_view word;
        LocalizedText text;
    } texts[] = {
        {"unfinished", kTextOutcomeUnfinished},      {"updated", kTextOutcomeUpdated},
        {"not-confirmed", kTextOutcomeNotConfirmed}, {"incomplete", kTextOutcomeIncomplete},
        {"interrupted", kTextOutcomeInterrupted},    {"skipped", kTextOutcomeSkipped},
        {"not-updated", kTextOutcomeNotUpdated},
    };
    for (const auto& t : texts) {
        if (t.word == word) {
            return SelectText(t.text);
        }
    }
    return SelectText(kTextOutcomeLinkFailed);
}

std::string NewRecordUuid() {
    std::array<uint8_t, 16> bytes{};
    std::random_device random;  // the system's source (/dev/urandom)
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const uint32_t value = random();
        std::memcpy(bytes.data() + i, &value, 4);
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122's variant
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += FormatText("%02x", bytes[i]);
    }
    return text;
}

UpdateRecord RecordUnsentUnit(const UnsentUnit& unit, const FirmwareImage& image) {
    UpdateRecord record;
    record.kind = unit.kind;
    record.uuid = NewRecordUuid();
    record.code = unit.code;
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

// The whole seconds go through the calendar and the remainder becomes the milliseconds: 1500 gives
// "1970-01-01T00:00:01.500Z". Fixed widths with leading zeros make the text order of two stamps
// their order in time.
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
    record_.uuid = NewRecordUuid();
    record_.finished = false;
    record_.started = FormatUtcTime(NowEpochMs());
    FillStart(record_, image);
    record_.bridge = LastOpenedBridge();
    record_.before = DescribeController(before);
}

UpdateRecord UpdateRecorder::Finish(const std::optional<DeviceInfo>& after, LinkResult result,
                                    const std::string& shownText) {
    UpdateRecord record = record_;
    record.finished = true;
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
    record.code = CodeOfUpdateResult(result);
    record.resultText = LinkResultTextFor(result, kLanguageEnglish);
    record.shownText = shownText;
    return record;
}
