/*
 * Builds the account of one firmware update in two steps around the writing. The recorder's
 * constructor fixes what is known beforehand, so it has to run before the first write; Finish
 * copies that and adds what only the end can tell. The two share the link's write tally, which the
 * constructor clears and Finish reads. A controller is reduced to the same kind of snapshot before
 * and after, so that the two can be compared.
 */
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

// This is the wall clock, used for the two time stamps only. If the clock is set during an update,
// their difference need not match the duration.
int64_t NowEpochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string HostName() {
    // One byte less than the array is offered, so the last zero stays in place and the name is
    // terminated even if it had to be cut.
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

// The account the program runs as; $USER only when the account has no name.
std::string UserName() {
    // The effective user counts, so a program running with another account's rights is recorded
    // under that account. The entry belongs to the C library and may be overwritten by a later
    // call, which is why the name is copied out at once.
    if (const passwd* account = getpwuid(geteuid()); account != nullptr) {
        return account->pw_name;
    }
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

// Makes the path independent of the current directory without resolving symbolic links:
// "../fw/a.bin" seen from /home/u/x becomes /home/u/fw/a.bin. If the current directory cannot be
// found, the path stays as given.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

}  // namespace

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
    record_.started = FormatUtcTime(NowEpochMs());
    record_.host = HostName();
    record_.user = UserName();
    record_.programVersion = ProgramVersion;
    record_.bridge = LastOpenedBridge();
    record_.before = DescribeController(before);
    record_.filePath = FullPath(image.path);
    record_.fileName = std::filesystem::path(image.path).filename().string();
    record_.fileSize = image.size;
    // Only the first `size` bytes are hashed, the length also recorded as the file size. `size`
    // must not exceed the number of bytes held.
    record_.fileSha256 = FormatSha256(ComputeSha256(std::span(image.bytes).first(image.size)));
    record_.fileVersion = HeaderAppVersion(image.header);
    record_.productCode = HeaderProductCode(image.header);
    record_.typeCode = HeaderTypeCode(image.header);
}

UpdateRecord UpdateRecorder::Finish(const std::optional<DeviceInfo>& after, LinkResult result,
                                    const std::string& shownText) {
    // Works on a copy, so what the constructor gathered stays unchanged in the recorder.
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
