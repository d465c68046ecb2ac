// The firmware update, from reading the controller to the flashing notice.
#pragma once

#include "device/device_info.h"
#include "device/firmware_file.h"

// What a click on the update button does: gate, update, gate.
void RunFirmwareUpdate();
// Reads the controller, lets the user choose a file, loads it and writes it.
void UpdateFirmware();
// Checks `image` against the controller described by `info` (product, type,
// version with a question) and writes it, with the gauge and the notice.
void WriteFirmware(const DeviceInfo& info, const FirmwareImage& image);
