/*
 * Holds the run's one settings state; a reset overwrites it in place, so references stay valid.
 */
#include "settings/settings_state.h"

#include "texts/language.h"

SettingsState& SettingsRunState() {
    static SettingsState state;
    return state;
}

void ResetSettingsState() {
    SettingsRunState() = SettingsState{};
    SetLanguageIndex(kLanguageRussian);
}
