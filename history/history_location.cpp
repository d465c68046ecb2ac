/*
 * Picks the history's path from the values passed in, the first usable one winning, without
 * reading the environment or touching the disk.
 */
#include "history/history_location.h"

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
    // HistoryStore turns an empty path into an error when it opens one.
    return {};
}
