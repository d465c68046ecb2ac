// The end of a firmware update: is the controller running what was written?
//
// Writing every chunk is not enough. A chunk whose request reached the bridge
// but got no answer counts as written, though the controller may never have
// stored it, and a boot loader that checks its image does not start a broken
// one. So after the last chunk the update waits, for a bounded time, for a
// read of the device information made after that chunk that shows the
// application (name equal to the application signature) running the file's
// version. In the window the reads are the connection monitor's own polls:
// the wait pumps the window's events, so the monitor polls as usual once its
// hold-off after the last chunk has passed. The command line has no one to
// show a steady rhythm to and reads the controller itself, one read after the
// other, so that it sees the controller as soon as it answers.
#pragma once

#include <cstdint>

#include "device/device_info.h"

// How long an update waits for the controller to run its new firmware.
inline constexpr uint32_t kFirmwareCheckBoundMs = 10000;

// How an update watches a controller that restarts: after the first block a
// running application refused, and after the last chunk.
enum class ControllerWatch {
    // The monitor's polls, once its hold-off after the last command has
    // passed (the window: its rhythm stays the one the user sees).
    kMonitor,
    // Polls of the update's own, the next one a short pause after the last
    // ended, with no hold-off: the controller is seen as soon as it answers.
    kOwnPolls,
};

enum class FirmwareCheck {
    kRunning,     // the application, with the file's version
    kOtherImage,  // seen, but not running the application with the file's version
    kNotSeen,     // no read succeeded after the last chunk
};

struct FirmwareCheckResult {
    FirmwareCheck outcome = FirmwareCheck::kNotSeen;
    // What the last read after the last chunk showed (all zero when not seen).
    DeviceInfo lastSeen{};
};

// Waits at most `boundMs` on the monotonic clock for the controller to run
// the application of version `fileVersion`. Meanwhile the status line says
// that the new firmware is being checked (in the current language) and the
// monitor leaves the status line and the gauge alone. Ends early when the
// application is seen with the file's version (confirmed) or with another
// one (it has started, and not the new firmware); a boot loader or an absent
// controller may still be starting, so those are waited out.
FirmwareCheckResult CheckNewFirmware(uint16_t fileVersion, uint32_t boundMs,
                                     ControllerWatch watch = ControllerWatch::kMonitor);

// One log line: the version the controller runs, or what it last reported.
void LogFirmwareCheck(const FirmwareCheckResult& check);
