/*
 * Chains the three modules' own resets and keeps no state itself.
 */
#include "tests/device/program_state.h"

#include "device/connection.h"
#include "link/link_state.h"
#include "settings/settings_state.h"

void ResetProgramState() {
    ResetLinkState();
    ResetDeviceState();
    ResetSettingsState();
}
