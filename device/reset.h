// Restarting the controller.
#pragma once

#include "link/result.h"

LinkResult ResetDevice();
// What a click on the reset button does: gate, reset, box on failure, gate;
// after a reset the buttons wait for the monitor's next poll.
void RunDeviceReset();
