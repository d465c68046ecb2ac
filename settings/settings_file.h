// Where the program keeps its settings, and opening them.
#pragma once

#include <memory>
#include <string>

#include "ini_file.h"

// The settings file of this run (see settings_location.h), computed once at
// the first call; the program makes that call at start-up.
std::string SettingsFilePath();
// Tests point the settings at a file of their own; empty puts the program's back.
void SetSettingsFilePath(const std::string& path);

// The settings object, or nullptr when an existing settings file cannot be
// read; then the error box "Error reading the configuration file of the
// program" has been shown (once per run). A missing file is not an error.
std::unique_ptr<IniFile> OpenSettings();

// Creates the settings file's folder when it is missing (the per-user folder
// on the first save); false when it could not be created.
bool CreateSettingsFolder();

// Section "DirectoryProg", key "PROG": the firmware file chosen last.
std::string ReadStoredFirmwarePath();
// Best effort and silent: false when the path could not be stored (an empty
// path is never stored). Shows nothing.
bool StoreFirmwarePath(const std::string& path);

// Puts the once-per-run state back (tests).
void ResetSettingsState();
