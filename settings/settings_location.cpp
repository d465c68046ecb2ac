#include "settings/settings_location.h"

#include <filesystem>

#include "base/utf8_path.h"

namespace fs = std::filesystem;

namespace {

// Where the settings go under a home folder when $XDG_CONFIG_HOME does not say.
constexpr const char* kConfigFolder = ".config";

bool IsSystemFolder(const fs::path& folder) {
    auto part = folder.begin();
    return part != folder.end() && *part == "/" && ++part != folder.end() && *part == "usr";
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

}  // namespace

std::string SettingsFileBesideProgram(const std::string& programPath) {
    fs::path beside = programPath.empty() ? fs::path("touchflash") : PathFromUtf8(programPath);
    // replace_extension appends when the name has none.
    beside.replace_extension(".ini");
    return Utf8OfPath(beside);
}

std::string ChooseSettingsFilePath(const SettingsPlaceFacts& facts) {
    const std::string beside = SettingsFileBesideProgram(facts.programPath);
    const fs::path folder = PathFromUtf8(facts.programPath).parent_path();
    const bool besideProgram = !facts.programPath.empty() && facts.programFolderWritable &&
                               !IsSystemFolder(folder) && !facts.besideLinkRefused;
    if (besideProgram || facts.configHome.empty()) {
        // Without a configuration folder there is no better place; a write
        // that fails there is reported as any other.
        return beside;
    }
    return Utf8OfPath(PathFromUtf8(facts.configHome) / "touchflash" / "touchflash.ini");
}

std::string ChooseConfigHome(const std::string& xdgConfigHome, const std::string& home,
                             const std::string& accountHome, bool environmentTrusted) {
    if (environmentTrusted) {
        // A relative $XDG_CONFIG_HOME is to be ignored.
        if (IsAbsolute(xdgConfigHome)) {
            return xdgConfigHome;
        }
        if (IsAbsolute(home)) {
            return (fs::path(home) / kConfigFolder).string();
        }
    }
    if (IsAbsolute(accountHome)) {
        return (fs::path(accountHome) / kConfigFolder).string();
    }
    return {};
}
