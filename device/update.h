// The firmware update, from reading the controller to the flashing notice,
// which comes only once the controller runs the new firmware.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "device/confirm.h"
#include "device/device_info.h"
#include "device/firmware_file.h"
#include "device/update_plan.h"
#include "device/update_record.h"
#include "link/result.h"

// `checkBoundMs`: how long the update waits, after the last chunk, for the
// controller to run the new firmware (see device/confirm.h). `watch`: how it
// sees a restarting controller again, there and after the first block.

// Keeps an update's record (in the history), called as soon as the update
// knows how it ended, before the box or the notice that waits for the user.
using RecordKeeper = std::function<void(const UpdateRecord&)>;

// What a click on the update button does: gate, update, gate. The record of
// the update when it began sending, kept by `keep` before it is returned.
std::optional<UpdateRecord> RunFirmwareUpdate(uint32_t checkBoundMs = kFirmwareCheckBoundMs,
                                              const RecordKeeper& keep = {});
// Reads the controller, lets the user choose a file, loads it and writes it,
// all on the bridge it read the controller from; the file is checked against
// the controller as it is once the file is chosen.
std::optional<UpdateRecord> UpdateFirmware(uint32_t checkBoundMs = kFirmwareCheckBoundMs,
                                           const RecordKeeper& keep = {});
// How a firmware write ended. The user has been told the same by the notice
// or a box; a front end that needs to act on it reads it here.
enum class UpdateEnd {
    kUpdated,           // the controller runs the new firmware; the notice is shown
    kNothingToWrite,    // `image` holds no loaded file
    kNotForController,  // the file is another controller's: `fit` says why
    kDeclined,          // the same or an older version, and the question got No
    kLinkFailed,        // writing or the check failed: `link` says why
};
struct UpdateResult {
    UpdateEnd end = UpdateEnd::kUpdated;
    LinkResult link = LinkResult::kOk;  // for kLinkFailed (kNotStarted: the check)
    ImageFit fit = ImageFit::kFits;     // for kNotForController
    // Every update that began sending has one (kUpdated, kLinkFailed).
    std::optional<UpdateRecord> record = std::nullopt;
    // A firmware write went out to an open bridge: the controller may no
    // longer be what it was, so a bridge lost from here on is a failed
    // update, not a missing controller.
    bool began = false;
    // For kLinkFailed: after it refused the first block the controller came
    // back running its application, and got nothing more.
    bool backInApplication = false;
};

// Checks `image` against the controller described by `info` (serial number,
// product, type, then the version: a question unless `consent` allows the
// change), writes it with the gauge, waits for the controller to run it,
// makes the record, hands it to `keep`, and shows the notice or the box.
UpdateResult WriteFirmware(const DeviceInfo& info, const FirmwareImage& image,
                           uint32_t checkBoundMs = kFirmwareCheckBoundMs,
                           ControllerWatch watch = ControllerWatch::kMonitor,
                           VersionConsent consent = {}, const RecordKeeper& keep = {});
