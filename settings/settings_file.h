// Where the program keeps its settings, and opening them.
#pragma once

#include <memory>
#include <string>

#include "ini_file.h"

// The running program's path with its extension replaced by ".ini"
// (".ini" appended when it has none).
std::string SettingsFilePath();
// Tests point the settings at a file of their own; empty puts the program's back.
void SetSettingsFilePath(const std::string& path);

// The settings object, or nullptr when an existing settings file cannot be
// read; then the error box "Error reading the configuration file of the
// program" has been shown (once per run). A missing file is not an error.
std::unique_ptr<IniFile> OpenSettings();

// Section "DirectoryProg", key "PROG": the firmware file chosen last.
std::string ReadStoredFirmwarePath();
// Best effort and silent: false when the path could not be stored (an empty
// path is never stored). Shows nothing.
bool StoreFirmwarePath(const std::string& path);

// Puts the once-per-run state back (tests).
void ResetSettingsState();
