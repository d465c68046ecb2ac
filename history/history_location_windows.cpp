#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "base/utf8_path.h"
#include "base/wide_text.h"
#include "history/history_location.h"

namespace {

// The user's local application data folder (%LOCALAPPDATA%): the history
// belongs to this machine, so it does not roam with the profile.
std::string LocalAppData() {
    wchar_t* folder = nullptr;
    std::string found;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
        found = WideToUtf8Text(folder);
    }
    CoTaskMemFree(folder);
    return found;
}

// The environment's value as UTF-8 (the narrow environment is in the
// system's code page).
std::string WideEnvironment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr ? WideToUtf8Text(value) : std::string();
}

}  // namespace

std::string HistoryPathFromEnvironment(const std::string& named) {
    const std::string environment = WideEnvironment(L"TOUCHFLASH_HISTORY");
    const std::string local = LocalAppData();
    if (!named.empty() || !environment.empty() || local.empty()) {
        return HistoryPath(named, environment.c_str(), nullptr, nullptr);
    }
    return Utf8OfPath(PathFromUtf8(local) / "touchflash" / "history.sqlite");
}
