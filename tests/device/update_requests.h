// Updates asked for as the front ends ask, for the device tests: the window's
// (the file from the recorder's chooser) and a write whose end is shown as
// the window shows it.
#pragma once

#include <cstdint>

#include "device/update.h"
#include "tests/device/shell_recorder.h"

// The window's request: the recorder's chooser gives the file, `keep` gets
// the record.
UpdateRequest ChooserRequest(DeviceShellRecorder& shell,
                             uint32_t checkBoundMs = kFirmwareCheckBoundMs, RecordKeeper keep = {});
// A click on the update button with the window's request.
UpdateResult ClickUpdate(DeviceShellRecorder& shell, uint32_t checkBoundMs = kFirmwareCheckBoundMs,
                         RecordKeeper keep = {});
// Plans and writes `image` to the controller `info` describes, then shows
// its end (notice or box) as the window does.
UpdateResult WriteAndShow(const DeviceInfo& info, const FirmwareImage& image,
                          uint32_t checkBoundMs = kFirmwareCheckBoundMs,
                          ControllerWatch watch = ControllerWatch::kMonitor,
                          VersionConsent consent = {});
