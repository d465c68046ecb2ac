#include "history/history_location.h"

#include <unistd.h>

#include <cstdlib>

#include "base/account_home.h"

namespace {

constexpr const char* kHistoryFile = "/touchflash/history.sqlite";

bool Given(const char* value) {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

std::string HistoryPath(const std::string& named, const char* environment, const char* stateHome,
                        const char* home) {
    if (!named.empty()) {
        return named;
    }
    if (Given(environment)) {
        return environment;
    }
    // The base directory rules: a relative XDG_STATE_HOME is to be ignored.
    if (Given(stateHome) && stateHome[0] == '/') {
        return std::string(stateHome) + kHistoryFile;
    }
    if (Given(home)) {
        return std::string(home) + "/.local/state" + kHistoryFile;
    }
    return {};
}

std::string HistoryPathFromEnvironment(const std::string& named) {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // Root with a user's environment keeps to its own home, as the settings do.
    const char* folder = Given(stateHome) && stateHome[0] == '/' ? stateHome : home;
    if (!EnvironmentFolderTrusted(Given(folder) ? folder : "")) {
        const std::string own = AccountHome(geteuid());
        return HistoryPath(named, std::getenv("TOUCHFLASH_HISTORY"), nullptr, own.c_str());
    }
    return HistoryPath(named, std::getenv("TOUCHFLASH_HISTORY"), stateHome, home);
}
