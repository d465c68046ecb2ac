// The firmware update, from reading the controller to the flashing notice.
#pragma once

void UpdateFirmware();
void WriteFirmware();
// What a click on the update button does: gate, update, gate.
void RunFirmwareUpdate();
