#include "settings/settings_location.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/account_home.h"
#include "settings/link_follow.h"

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

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

fs::path FileBesideProgram(const std::string& programPath) {
    fs::path beside = programPath.empty() ? fs::path("touchflash") : fs::path(programPath);
    // replace_extension appends when the name has none.
    beside.replace_extension(".ini");
    return beside;
}

}  // namespace

std::string ChooseSettingsFilePath(const SettingsPlaceFacts& facts) {
    const fs::path beside = FileBesideProgram(facts.programPath);
    const fs::path folder = fs::path(facts.programPath).parent_path();
    const bool besideProgram = !facts.programPath.empty() && facts.programFolderWritable &&
                               !IsSystemFolder(folder) && !facts.besideLinkRefused;
    if (besideProgram || facts.configHome.empty()) {
        // Without a configuration folder there is no better place; a write
        // that fails there is reported as any other.
        return beside.string();
    }
    return (fs::path(facts.configHome) / "touchflash" / "touchflash.ini").string();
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

SettingsPlaceFacts ReadSettingsPlaceFacts() {
    SettingsPlaceFacts facts;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        facts.programPath = program.string();
        const std::string folder = program.parent_path().string();
        facts.programFolderWritable =
            !folder.empty() && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        facts.besideLinkRefused = FollowLinks(FileBesideProgram(facts.programPath)).empty();
    }

    const uid_t user = geteuid();
    const std::string xdgConfigHome = Environment("XDG_CONFIG_HOME");
    const std::string home = Environment("HOME");
    // Root with a user's environment (sudo may keep $HOME) would leave
    // root-owned folders in that user's home, which the user can then no
    // longer write to: root keeps to its own home then.
    const std::string named = IsAbsolute(xdgConfigHome) ? xdgConfigHome : home;
    const bool trusted = EnvironmentFolderTrusted(named);
    facts.configHome = ChooseConfigHome(xdgConfigHome, home, AccountHome(user), trusted);
    return facts;
}
