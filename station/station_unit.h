// One unit of a station: a controller on a bridge, from the moment its
// bridge appears until its end. Two child processes of the command line do
// the work, one after the other under the bridge's lock as any command is:
// `info` reads the controller, and, when the station decides to write,
// `update` writes the file. The unit reads their JSON lines. A bridge just
// plugged in may not be reachable yet (udev grants access to its node a
// moment later, its controller may still be starting): for its first
// seconds a read that fails so is made again.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_reader.h"
#include "contract/exit_code.h"
#include "device/update_record.h"
#include "link/bridge_identity.h"
#include "station/child_process.h"
#include "station/station_bays.h"
#include "station/station_decision.h"

// What every unit of a station shares.
struct StationSetup {
    std::string program;  // the command line's own file
    std::string file;     // the firmware file, as named
    FirmwareHeader header{};
    // The file's bytes as read once at the start (station/held_file.h), open
    // here, and their SHA-256: every update writes these.
    int heldFd = -1;
    std::string sha256;
    // Where each unit's communication log goes, a file per unit; empty: none.
    std::string logFolder;
    StationConsents consents;
    // The station's name in every record (the host's name unless given),
    // its bays, and how many times a unit that failed for the link is
    // updated again (station/station_retry.h).
    std::string stationName;
    BayNames bays;
    uint32_t retries = 0;
    // Given to every child: the language; to the update also the history's
    // file, if named.
    std::vector<std::string> childWords;
    std::vector<std::string> updateWords;
};

enum class UnitOutcome { kPassed, kSkipped, kFailed };

struct UnitResult {
    UnitOutcome outcome = UnitOutcome::kFailed;
    ExitCode code = ExitCode::kSuccess;
    std::string text;         // in the language of the run, on one line
    std::string englishText;  // the same or its reason in English, for the record
    // The update began sending: it wrote its own record (or warned why not).
    bool recordedByUpdate = false;
    // The update ended without a result (a crash, a kill): it may have
    // written part of the image, `bytesReported` as far as it said.
    bool updateLeftNoResult = false;
    uint64_t bytesReported = 0;
    std::string historyWarning;  // the update's own
    // The record the update began (its `record_begun` event); empty: none.
    std::string recordUuid;
    // The record the update's result holds, as it wrote it.
    std::optional<JsonValue> updateRecord;
};

// Where a unit stands: its bay's label and its USB port.
struct UnitBay {
    std::string label;
    std::string port;
};

class StationUnit {
  public:
    // `attempt`: 1, or the number of the retry on the same bay.
    StationUnit(BridgeIdentity bridge, const StationSetup& setup, UnitBay bay, uint32_t attempt);
    StationUnit(const StationUnit&) = delete;
    StationUnit& operator=(const StationUnit&) = delete;

    // Starts reading the controller.
    void Begin();
    // Reads what the running child wrote; once it has ended, takes the next
    // step. While `stopping`, no update begins.
    void Pump(bool stopping);
    // A running update stops before its next chunk; false when its process
    // could not be asked to (it then runs to its end).
    bool StopUpdate();

    bool Ended() const { return stage_ == Stage::kEnded; }
    // The controller is read and its update runs.
    bool Writing() const { return stage_ == Stage::kWriting; }
    std::vector<OutputWaitable> OutputFds() const { return child_.OutputFds(); }
    const BridgeIdentity& Bridge() const { return bridge_; }
    const UnitBay& Bay() const { return bay_; }
    uint32_t Attempt() const { return attempt_; }
    // The controller as read before writing; none when it could not be read.
    const std::optional<ControllerSnapshot>& Before() const { return before_; }
    const UnitResult& Result() const { return result_; }
    int64_t StartedEpochMs() const { return startedEpochMs_; }
    uint64_t DurationMs() const;
    // The update's gauge as it last said: bytes written of `BytesTotal()`
    // (0 until its writing begins).
    uint64_t BytesWritten() const { return bytes_; }
    uint64_t BytesTotal() const { return total_; }

  private:
    enum class Stage { kReading, kPausing, kWriting, kEnded };

    void StartReading();
    // True when the read that failed with `code` is made again after a pause.
    bool ReadsAgain(ExitCode code) const;
    void TakeLine(const std::string& line);
    void EndReading(const ChildEnd& end, bool stopping);
    void EndWriting(const ChildEnd& end);
    // `consentOption`: the update's option that allows this version, or nullptr.
    void StartUpdate(const char* consentOption);
    // The unit fails for the child's own result, or for its missing one.
    void FailFromChild(const ChildEnd& end);
    void Finish(UnitOutcome outcome, ExitCode code, std::string text, std::string englishText);
    // The same with a text of the table, in the run's language and in English.
    void Finish(UnitOutcome outcome, ExitCode code, LocalizedText text);

    BridgeIdentity bridge_;
    const StationSetup& setup_;
    UnitBay bay_;
    uint32_t attempt_ = 1;
    Stage stage_ = Stage::kReading;
    ChildProcess child_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point end_;
    std::chrono::steady_clock::time_point readAgainAt_;
    int64_t startedEpochMs_ = 0;

    // What the running child said.
    std::optional<JsonValue> childResult_;
    std::optional<DeviceInfo> info_;
    uint64_t bytes_ = 0;
    uint64_t total_ = 0;
    bool stopSent_ = false;

    std::optional<ControllerSnapshot> before_;
    UnitResult result_;

    // The unit's communication log, named for its controller once it ends.
    void OpenLog();
    void CloseLog();
    FileDescriptor log_;
    std::string logPath_;
};

// The version as the JSON lines write it ("1.24"), or 0.
uint16_t VersionOfText(const std::string& text);

// The name of a unit's communication log: when it began (UTC), the bridge's
// node and USB serial number, the controller's serial number ("unread" when
// it was not read): "2027-01-04T133800.120Z_hidraw0_TF-0001_11.log".
std::string LogName(const BridgeIdentity& bridge, int64_t startedEpochMs,
                    std::optional<uint32_t> serialNumber);
