// The firmware update, from reading the controller to the flashing notice,
// which comes only once the controller runs the new firmware.
#pragma once

#include <cstdint>

#include "device/confirm.h"
#include "device/device_info.h"

// `checkBoundMs`: how long the update waits, after the last chunk, for the
// controller to run the new firmware (see device/confirm.h).
void UpdateFirmware(uint32_t checkBoundMs = kFirmwareCheckBoundMs);
void WriteFirmware(uint32_t checkBoundMs = kFirmwareCheckBoundMs);
// What a click on the update button does: gate, update, gate.
void RunFirmwareUpdate(uint32_t checkBoundMs = kFirmwareCheckBoundMs);

// The device information read at the start of the last update.
const DeviceInfo& UpdateInfo();
void ClearUpdateInfo();
