// The firmware update, from reading the controller to the flashing notice.
#pragma once

#include "device/device_info.h"

void UpdateFirmware();
void WriteFirmware();
// What a click on the update button does: gate, update, gate.
void RunFirmwareUpdate();

// The device information read at the start of the last update.
const DeviceInfo& UpdateInfo();
void ClearUpdateInfo();
