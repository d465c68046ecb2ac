// Where the update history is kept.
#pragma once

#include <string>

// `named` (--history) first, then `environment` (TOUCHFLASH_HISTORY), then
// `stateHome` (XDG_STATE_HOME)/touchflash/history.sqlite, then
// `home`/.local/state/touchflash/history.sqlite. Empty or null values are
// skipped, as is a relative XDG_STATE_HOME; empty when nothing is left.
std::string HistoryPath(const std::string& named, const char* environment, const char* stateHome,
                        const char* home);
// The same from the process's environment; run as root with a folder that
// belongs to another user (sudo keeping a user's $HOME), root's own home in
// its place (EnvironmentFolderTrusted).
std::string HistoryPathFromEnvironment(const std::string& named);
