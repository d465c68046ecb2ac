// The firmware update, from reading the controller to the flashing notice,
// which comes only once the controller runs the new firmware.
//
// A front end asks for an update with an UpdateRequest and gets an
// UpdateResult back: how it ended, why, the text that says so and the
// record. The update shows its progress and asks its version question
// through the shell; how it ended is the front end's to show.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/confirm.h"
#include "device/device_info.h"
#include "device/firmware_file.h"
#include "device/firmware_trust.h"
#include "device/update_plan.h"
#include "device/update_record.h"
#include "link/result.h"

class ScopedBridgeChoice;

// Keeps an update's record (in the history) as the update goes: `begin` as
// its first firmware write goes out (the record unfinished, found again by
// its UUID), `progress` with the bytes written every few chunks, so that a
// program killed meanwhile leaves the bytes last noted, and `end` as soon as
// the update knows how it ended, before anything waits for the user. Any of
// them may be empty.
struct RecordKeeper {
    std::function<void(const UpdateRecord&)> begin;
    std::function<void(uint32_t bytesWritten)> progress;
    std::function<void(const UpdateRecord&)> end;
};
// How many chunks go out between two calls of `progress`.
inline constexpr int kRecordProgressChunks = 16;

struct UpdateResult;

struct UpdateRequest {
    // The firmware file (named on the command line, dropped on the window);
    // empty: `chooseFile` is asked once the controller is read.
    std::string file;
    // The user's choice of a file; empty when cancelled. A front end that
    // lets the user choose has the controller read again after the choice
    // (another controller may stand behind the bridge by then), and has the
    // file's folder remembered for next time.
    std::function<std::string()> chooseFile;
    // The file's bytes, when whoever started the update holds them (a
    // station): read from this descriptor, named as `file`; -1: from `file`.
    int fileFd = -1;
    // Called once the controller is read, before the file is loaded.
    std::function<void(const DeviceInfo&)> controllerRead;
    // The version changes allowed beforehand; the others are asked about.
    VersionConsent consent;
    // How a restarting controller is seen again (the window: its monitor).
    ControllerWatch watch = ControllerWatch::kMonitor;
    // How long the update waits, after the last chunk, for the controller to
    // run the new firmware (see device/confirm.h).
    uint32_t checkBoundMs = kFirmwareCheckBoundMs;
    RecordKeeper keep;
    // Called once the update's end is logged, before its notice or its box
    // (which waits for the user) shows it: the window tells the desktop.
    std::function<void(const UpdateResult&)> ended;
    // What the file must be: its SHA-256, its signature (the folders' keys
    // and the administrator's policy apply whatever it says).
    FileTrust trust;
};

// How an update ended.
enum class UpdateEnd {
    kUpdated,           // the controller runs the new firmware
    kNotRead,           // the controller could not be read: `link` says why
    kNoFile,            // the user chose no file
    kFileRefused,       // the file could not be loaded: `refusal` says why
    kNothingToWrite,    // the image holds no loaded file
    kNotForController,  // the file is another controller's: `fit` says why
    kDeclined,          // the same or an older version, and the question got No
    kLinkFailed,        // writing or the check failed: `link` says why
    // Every chunk went out and the controller runs the new version, but the
    // answers to some chunks were lost and forgiven (the record's forgiven
    // writes): the flash may lack them.
    kIncomplete,
};

struct UpdateResult {
    UpdateEnd end = UpdateEnd::kUpdated;
    // For kNotRead and kLinkFailed (kNotStarted: the check).
    LinkResult link = LinkResult::kOk;
    FileRefusal refusal = FileRefusal::kNone;  // for kFileRefused
    // The file's signature, once looked at (a refused one's too).
    SignatureCheck signature{};
    ImageFit fit = ImageFit::kFits;  // for kNotForController
    // What the update would do with the file on the controller, once both
    // were known.
    UpdatePlan plan{};
    // What the user is told: the notice of kUpdated, the error of every other
    // end but kNoFile and kDeclined (which say nothing).
    std::string message{};
    // Every update that began sending has one (kUpdated, kLinkFailed, kIncomplete).
    std::optional<UpdateRecord> record = std::nullopt;
    // A firmware write went out to an open bridge: the controller may no
    // longer be what it was, so a bridge lost from here on is a failed
    // update, not a missing controller.
    bool began = false;
    // For kLinkFailed: after it refused the first block the controller came
    // back running its application, and got nothing more.
    bool backInApplication =
        false;  // Once the gauge started: the bytes the image sends (its data and the
    // block after it), of which the record counts those written.
    uint32_t bytesToWrite = 0;
    // For kLinkFailed and kIncomplete: why, alone (the message's line below
    // its heading).
    std::string reason{};
};

// An update's opening: the controller read, the file loaded, the plan made.
// `ended` is empty while the update may go on to write.
struct UpdateOpening {
    std::optional<UpdateResult> ended;
    DeviceInfo info{};
    std::string file;
    FirmwareImage image;
    SignatureCheck signature{};
    UpdatePlan plan{};
    // From the read on, only the bridge read is opened, until the opening
    // and the write that follows it are done: while a chooser is up or the
    // controller restarts the monitor may find another bridge, and the
    // update must not go there.
    std::shared_ptr<ScopedBridgeChoice> pin;
};

// Reads the controller, takes the file (given or chosen), loads it, checks
// its trust (CheckFileTrust) and plans the update: what the update, the
// command line's update and its check share.
UpdateOpening OpenUpdate(const UpdateRequest& request);
// The whole update: its opening, then the write.
UpdateResult UpdateFirmware(const UpdateRequest& request);
// What a click on the update button does: gate, update, its end shown
// (a failed or declined one first in the log and the status line, then
// ShowUpdateEnd), gate; after a failed write the buttons wait for the
// monitor's next poll.
UpdateResult RunFirmwareUpdate(const UpdateRequest& request);
// The notice of an update that ended updated, else its error box; nothing
// for an end that has said nothing.
void ShowUpdateEnd(const UpdateResult& result);

// Writes `image` to the controller described by `info` as `plan` says (the
// version question asked unless the plan is consented), with the gauge,
// waits for the controller to run it, makes the record and hands it to
// `request.keep` (begun, progress, ended).
UpdateResult WriteFirmware(const DeviceInfo& info, const FirmwareImage& image,
                           const UpdatePlan& plan, const UpdateRequest& request);
