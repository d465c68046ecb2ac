/*
 * Reads the environment and leaves the choice to HistoryPath, once it is settled whose home folder
 * counts.
 */
#include <unistd.h>

#include <cstdlib>

#include "base/account_home.h"
#include "history/history_location.h"

namespace {

bool Given(const char* value) {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

std::string HistoryPathFromEnvironment(const std::string& named) {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // Root with a user's environment keeps to its own home, as the settings do.
    const char* folder = Given(stateHome) && stateHome[0] == '/' ? stateHome : home;
    // The folder tested is the one HistoryPath would take.
    if (!EnvironmentFolderTrusted(Given(folder) ? folder : "")) {
        const std::string own = AccountHome(geteuid());
        // With a null stateHome HistoryPath falls through to `own`; `named` and TOUCHFLASH_HISTORY
        // still come first.
        return HistoryPath(named, std::getenv("TOUCHFLASH_HISTORY"), nullptr, own.c_str());
    }
    return HistoryPath(named, std::getenv("TOUCHFLASH_HISTORY"), stateHome, home);
}
