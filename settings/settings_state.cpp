#include "settings/settings_state.h"

SettingsState& SettingsRunState() {
    static SettingsState state;
    return state;
}

void ResetSettingsState() {
    SettingsRunState() = SettingsState{};
}
