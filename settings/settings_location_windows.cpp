#include <shlobj.h>
#include <windows.h>

#include <filesystem>

#include "base/program_file.h"
#include "base/utf8_path.h"
#include "base/wide_text.h"
#include "base/write_access.h"
#include "settings/settings_location.h"

namespace {

std::string RoamingAppData() {
    wchar_t* folder = nullptr;
    std::string found;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
        found = WideToUtf8Text(folder);
    }
    CoTaskMemFree(folder);
    return found;
}

}  // namespace

SettingsPlaceFacts ReadSettingsPlaceFacts() {
    SettingsPlaceFacts facts;
    facts.programPath = OwnProgramFile();
    if (!facts.programPath.empty()) {
        facts.programFolderWritable =
            MayWritePath(Utf8OfPath(PathFromUtf8(facts.programPath).parent_path()));
    }
    // ChooseSettingsFilePath adds touchflash\touchflash.ini.
    facts.configHome = RoamingAppData();
    return facts;
}
