// Everything the settings layer keeps for the whole run, in one place, and
// its one reset. Only the settings' own files reach into SettingsState; the
// rest of the program uses LanguageIndex, SetSettingsFilePath and the like.
// The current shell is not kept here: the front end that installs it owns it.
#pragma once

#include <cstdint>
#include <string>

struct SettingsState {
    // 0 Russian, 1 English (kLanguageRussian, kLanguageEnglish of
    // settings/language.h, which reads and sets it).
    int32_t languageIndex = 0;
    // A test's own settings file; empty: the program's.
    std::string settingsPathOverride;
    // The settings file's read-error box is shown once per run.
    bool readErrorShown = false;
};

SettingsState& SettingsRunState();

// Russian, the program's settings file, the read-error box not yet shown
// (tests).
void ResetSettingsState();
