#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/account_home.h"
#include "base/program_file.h"
#include "settings/link_follow.h"
#include "settings/settings_location.h"

namespace fs = std::filesystem;

namespace {

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

SettingsPlaceFacts ReadSettingsPlaceFacts() {
    SettingsPlaceFacts facts;
    facts.programPath = OwnProgramFile();
    if (!facts.programPath.empty()) {
        const fs::path program = facts.programPath;
        const std::string folder = program.parent_path().string();
        facts.programFolderWritable =
            !folder.empty() && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        facts.besideLinkRefused = FollowLinks(SettingsFileBesideProgram(facts.programPath)).empty();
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
