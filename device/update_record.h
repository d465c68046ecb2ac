// The record of one update that began sending: when and where it ran, the
// controller before and after, the file, and how it ended. The update makes
// it; a front end stores it (the update knows nothing of where).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "device/firmware_file.h"
#include "link/bridge_identity.h"
#include "link/result.h"
#include "link/write_tally.h"

// A controller as it described itself.
struct ControllerSnapshot {
    std::string name;
    uint32_t serialNumber = 0;
    uint16_t appVersion = 0;  // 0: no application
    uint16_t bootVersion = 0;
    bool application = false;  // running its application, not the boot loader
};

// What a record stands for: an update that began sending, whose outcome
// follows its result, or a controller that a station ended without one.
enum class RecordKind : int32_t {
    kUpdate = 0,
    kSkipped = 1,     // it already ran the file's version: nothing written
    kNotUpdated = 2,  // refused before anything was written
};

struct UpdateRecord {
    RecordKind kind = RecordKind::kUpdate;
    // Every record's own: an update's record is written as it begins and
    // completed in place at its end, found again by this (RFC 4122 version 4).
    std::string uuid;
    // False while the update runs: a program killed meanwhile leaves it so,
    // with the bytes last noted.
    bool finished = true;
    // UTC, ISO 8601 with milliseconds ("2026-12-16T17:45:03.120Z").
    std::string started;
    std::string ended;
    uint64_t durationMs = 0;
    std::string host;
    std::string user;
    std::string programVersion;
    BridgeIdentity bridge;
    ControllerSnapshot before;
    // As the confirmation last saw it; none when it saw nothing.
    std::optional<ControllerSnapshot> after;
    std::string fileName;
    std::string filePath;
    uint32_t fileSize = 0;
    std::string fileSha256;
    uint16_t fileVersion = 0;
    uint8_t productCode = 0;
    uint8_t typeCode = 0;
    uint32_t bytesWritten = 0;
    std::vector<ForgivenWrite> forgivenWrites;
    // kOk: updated; kNotStarted: not confirmed; kStopped: interrupted; any
    // other: the link failed. Of a record that is no update, kOk: its texts
    // say why nothing was written.
    LinkResult result = LinkResult::kOk;
    // The exit code the command line gives for this outcome (see
    // contract/exit_code.h), the same for a window's update or a station's unit.
    int32_t code = 0;
    std::string resultText;  // the result's text (why, for no update) in English
    std::string shownText;   // what the user was shown, in the language in force
    std::string
        signatureVerdict;  // the file's signature: "valid", "unsigned", or empty when not checked
    std::string signatureKeyId;  // the key that signed it (16 hex digits), when valid
    // Where on the line: the station (its name; the host's by default), the
    // bay's label and its bridge's USB port path ("1-2.3"), both empty where
    // no bay was named or known.
    std::string station;
    std::string bayLabel;
    std::string bayPort;
    // Which try at this unit: 1 for the first, one more for each retry.
    uint32_t attempt = 1;
};

ControllerSnapshot DescribeController(const DeviceInfo& info);

// A stable word for the result, whatever the language: "updated",
// "not-confirmed", "interrupted" or "link-failure".
const char* OutcomeWord(LinkResult result);
// The same as a text in the current language.
const char* OutcomeText(LinkResult result);
// The record's outcome, a stable word beside its code: "unfinished" while
// the update runs; then, by its code, "updated" (0), "not-confirmed" (9),
// "incomplete" (12), "interrupted" (129, 130, 141) or "link-failure" (any
// other); "skipped" or "not-updated" for a record that is no update.
const char* OutcomeWord(const UpdateRecord& record);
const char* OutcomeText(const UpdateRecord& record);
// The code of an update that ended with `result`: 0, 9 (not confirmed), 130
// (stopped) or 1 (the link failed), as the command line's exit code.
int32_t CodeOfUpdateResult(LinkResult result);
// The code of an update written whole but with chunk answers forgiven: the
// image may be incomplete (12).
inline constexpr int32_t kIncompleteUpdateCode = 12;
// Every word OutcomeWord gives.
inline constexpr const char* kOutcomeWords[] = {
    "unfinished",  "updated",      "not-confirmed", "incomplete",
    "interrupted", "link-failure", "skipped",       "not-updated",
};
// Whether `word` is one of them.
bool IsOutcomeWord(const std::string& word);
// All of them as a list to read: "unfinished, updated, ...".
std::string OutcomeWordList();

// A new RFC 4122 version 4 UUID, from the system's random source.
std::string NewRecordUuid();

// A controller that a station ended without an update of its own.
struct UnsentUnit {
    RecordKind kind = RecordKind::kNotUpdated;
    BridgeIdentity bridge;
    ControllerSnapshot before;  // as read; empty when it could not be read
    int64_t startedEpochMs = 0;
    uint64_t durationMs = 0;
    std::string resultText;  // why, in English
    std::string shownText;   // what the user was shown
    int32_t code = 0;        // the station's exit code for the unit
};
// Its record: nothing written; a skipped controller runs after as before.
UpdateRecord RecordUnsentUnit(const UnsentUnit& unit, const FirmwareImage& image);

// Makes the record of one update: begun as the first write goes out, ended
// once the update knows how it ended.
class UpdateRecorder {
  public:
    // The start: the time, the host, the user, the program, the bridge opened
    // last, the controller and the file; the link's write tally is cleared.
    UpdateRecorder(const DeviceInfo& before, const FirmwareImage& image);
    // The record as it begins: unfinished, nothing written yet.
    const UpdateRecord& Begun() const { return record_; }
    // The end: the time, the bytes written and the forgiven writes of the
    // link's tally, the controller as last seen, and the outcome.
    UpdateRecord Finish(const std::optional<DeviceInfo>& after, LinkResult result,
                        const std::string& shownText);

  private:
    UpdateRecord record_;
    // The duration runs on the steady clock: setting the clock meanwhile
    // does not bend it.
    std::chrono::steady_clock::time_point start_;
};

// Milliseconds since the Unix epoch as UTC ISO 8601 with milliseconds.
std::string FormatUtcTime(int64_t epochMs);
// The system clock's time now, in milliseconds since the Unix epoch.
int64_t NowEpochMs();
