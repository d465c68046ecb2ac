#include "tests/device/program_state.h"

#include "device/connection.h"
#include "link/link_state.h"
#include "settings/language.h"
#include "settings/settings_file.h"

void ResetProgramState() {
    ResetLinkState();
    ResetDeviceState();
    SetSettingsFilePath("");
    ResetSettingsState();
    SetLanguageIndex(kLanguageRussian);
}
