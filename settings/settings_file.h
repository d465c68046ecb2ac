// Where the program keeps its settings, and opening them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/ini_file.h"

// The settings file of this run (see settings_location.h), computed once at
// the first call; the program makes that call at start-up.
std::string SettingsFilePath();
// Tests point the settings at a file of their own; empty puts the program's back.
void SetSettingsFilePath(const std::string& path);
// The settings file in use: a test's own, else SettingsFilePath().
std::string CurrentSettingsPath();

// The settings object, or nullptr when an existing settings file cannot be
// read; then the error box "Error reading the configuration file of the
// program" has been shown (once per run). A missing file is not an error.
std::unique_ptr<IniFile> OpenSettings();

// Creates the settings file's folder when it is missing (the per-user folder
// on the first save); false when it could not be created.
bool CreateSettingsFolder();

// Writes `values` into `section` of the settings file, its folder created
// when missing: the file is read once, changed in memory and written once.
// False after a box: the read-error box (once per run) when the existing file
// cannot be read, which is then left alone; else "Unable to write to" with
// the file's full path.
bool SaveSettingsValues(const std::string& section, const std::vector<IniValue>& values);

// Section "DirectoryProg", key "PROG": the firmware file chosen last.
std::string ReadStoredFirmwarePath();
// Best effort and silent: false when the path could not be stored (an empty
// path is never stored). Shows nothing.
bool StoreFirmwarePath(const std::string& path);
