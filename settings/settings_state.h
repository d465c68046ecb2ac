// Everything the settings layer keeps for the whole run, in one place, and
// its one reset. Only the settings' own files reach into SettingsState; the
// rest of the program uses SetSettingsFilePath and the like. The program's
// own settings path is fixed at the first call of SettingsFilePath
// (settings/settings_file.cpp). The language is kept by texts/language.cpp;
// the current shell by ui/shell.cpp.
#pragma once

#include <string>

struct SettingsState {
    // A test's own settings file; empty: the program's.
    std::string settingsPathOverride;
    // The settings file's read-error box is shown once per run.
    bool readErrorShown = false;
};

SettingsState& SettingsRunState();

// The program's settings file, the read-error box not yet shown, and the
// language back to Russian, the settings' default (tests).
void ResetSettingsState();
