#include "settings_file.h"

#include <filesystem>
#include <system_error>

#include "language.h"
#include "settings_location.h"
#include "shell.h"
#include "texts.h"

namespace fs = std::filesystem;

namespace {

const char kSectionFirmware[] = "DirectoryProg";
const char kKeyFirmwarePath[] = "PROG";

std::string settingsPathOverride;
bool readErrorShown = false;

std::string CurrentSettingsPath() {
    return settingsPathOverride.empty() ? SettingsFilePath() : settingsPathOverride;
}

}  // namespace

std::string SettingsFilePath() {
    // Fixed by the first call, at start-up: a program rebuilt or upgraded
    // while it runs still saves into its own file.
    static const std::string path = ChooseSettingsFilePath(ReadSettingsPlaceFacts());
    return path;
}

bool CreateSettingsFolder() {
    const fs::path folder = fs::path(CurrentSettingsPath()).parent_path();
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) {
        return true;
    }
    fs::create_directories(folder, error);
    return !error;
}

void SetSettingsFilePath(const std::string& path) {
    settingsPathOverride = path;
}

std::unique_ptr<IniFile> OpenSettings() {
    const std::string path = CurrentSettingsPath();
    if (ProbeIniFile(path) == IniFileState::kUnreadable) {
        // The user hears about it once; afterwards the program quietly runs on
        // its defaults and leaves the file alone.
        if (!readErrorShown) {
            readErrorShown = true;
            ShowMessageBox(kBoxError, "%s", SelectText(kTextSettingsReadError));
        }
        return nullptr;
    }
    return std::make_unique<IniFile>(path);
}

std::string ReadStoredFirmwarePath() {
    const std::unique_ptr<IniFile> settings = OpenSettings();
    if (!settings) {
        return {};
    }
    return settings->ReadString(kSectionFirmware, kKeyFirmwarePath, "");
}

bool StoreFirmwarePath(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Straight to the file, without OpenSettings: remembering the folder is a
    // convenience, and a failure here must not interrupt the update with a box.
    // The writer itself refuses a file it could not read.
    CreateSettingsFolder();
    IniFile settings(CurrentSettingsPath());
    return settings.WriteString(kSectionFirmware, kKeyFirmwarePath, path);
}

void ResetSettingsState() {
    readErrorShown = false;
}
