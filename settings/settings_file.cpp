#include "settings/settings_file.h"

#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"
#include "settings/settings_location.h"
#include "settings/settings_state.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"

namespace fs = std::filesystem;

namespace {

const char kSectionFirmware[] = "DirectoryProg";
const char kKeyFirmwarePath[] = "PROG";

// The user hears about an unreadable settings file once; afterwards the
// program quietly runs on its defaults and leaves the file alone.
void ShowReadErrorOnce() {
    bool& shown = SettingsRunState().readErrorShown;
    if (!shown) {
        shown = true;
        ShowError("%s", SelectText(kTextSettingsReadError));
    }
}

}  // namespace

std::string CurrentSettingsPath() {
    const std::string& override = SettingsRunState().settingsPathOverride;
    return override.empty() ? SettingsFilePath() : override;
}

std::string SettingsFilePath() {
    // Fixed by the first call, at start-up: a program rebuilt or upgraded
    // while it runs still saves into its own file.
    static const std::string path = ChooseSettingsFilePath(ReadSettingsPlaceFacts());
    return path;
}

bool CreateSettingsFolder() {
    const fs::path folder = PathFromUtf8(CurrentSettingsPath()).parent_path();
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) {
        return true;
    }
    fs::create_directories(folder, error);
    return !error;
}

void SetSettingsFilePath(const std::string& path) {
    SettingsRunState().settingsPathOverride = path;
}

std::unique_ptr<IniFile> OpenSettings() {
    const std::string path = CurrentSettingsPath();
    if (ProbeIniFile(path) == IniFileState::kUnreadable) {
        ShowReadErrorOnce();
        return nullptr;
    }
    return std::make_unique<IniFile>(path);
}

bool SaveSettingsValues(const std::string& section, const std::vector<IniValue>& values) {
    // The per-user folder does not exist before the first save.
    CreateSettingsFolder();
    IniFile settings(CurrentSettingsPath());
    switch (settings.WriteStrings(section, values)) {
        case IniWriteResult::kWritten:
            return true;
        case IniWriteResult::kUnreadable:
            ShowReadErrorOnce();
            return false;
        case IniWriteResult::kFailed:
            break;
    }
    std::error_code error;
    const fs::path full = fs::absolute(PathFromUtf8(settings.Path()), error);
    const std::string shown = error ? settings.Path() : Utf8OfPath(full);
    ShowError(SelectText(kTextSettingsWriteError), shown.c_str());
    return false;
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
