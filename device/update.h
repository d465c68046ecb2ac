// The firmware update, from reading the controller to the flashing notice,
// which comes only once the controller runs the new firmware.
#pragma once

#include <cstdint>

#include "device/confirm.h"
#include "device/device_info.h"
#include "device/firmware_file.h"

// `checkBoundMs`: how long the update waits, after the last chunk, for the
// controller to run the new firmware (see device/confirm.h).

// What a click on the update button does: gate, update, gate.
void RunFirmwareUpdate(uint32_t checkBoundMs = kFirmwareCheckBoundMs);
// Reads the controller, lets the user choose a file, loads it and writes it.
void UpdateFirmware(uint32_t checkBoundMs = kFirmwareCheckBoundMs);
// Checks `image` against the controller described by `info` (product, type,
// version with a question), writes it with the gauge, waits for the
// controller to run it and shows the notice.
void WriteFirmware(const DeviceInfo& info, const FirmwareImage& image,
                   uint32_t checkBoundMs = kFirmwareCheckBoundMs);
