// Where the settings file lives. Beside the program, under the program's name
// with ".ini", when the user may create files in the program's folder, that
// folder is not a system one (anything under /usr) and the file there is no
// link the program refuses to follow (link_follow.h); otherwise in the user's
// configuration folder as touchflash/touchflash.ini, so that an installed
// program keeps its settings per user, root never writes into /usr/bin and
// another user's link beside a program in /tmp leads root nowhere.
#pragma once

#include <string>

// What the choice depends on, gathered once at start-up.
struct SettingsPlaceFacts {
    std::string programPath;             // the running program; empty when unknown
    bool programFolderWritable = false;  // the user may create files beside it
    std::string configHome;              // the user's configuration folder; empty when unknown
    bool besideLinkRefused = false;      // the file beside it is a link FollowLinks refuses
};

// The settings file for `facts`.
std::string ChooseSettingsFilePath(const SettingsPlaceFacts& facts);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config; from the account's home (password database) when
// the environment does not name one or is not to be trusted (root with a
// user's environment, as sudo may leave it). Empty when nothing is known.
std::string ChooseConfigHome(const std::string& xdgConfigHome, const std::string& home,
                             const std::string& accountHome, bool environmentTrusted);

// The program's name with ".ini" (or touchflash.ini when it is not known).
std::string SettingsFileBesideProgram(const std::string& programPath);

// The facts of this process. POSIX: /proc/self/exe, access to its folder, the
// environment and the password database. Windows: GetModuleFileNameW, whether
// a file can be made in its folder, and the user's roaming application data
// folder (%APPDATA%) as the configuration folder.
SettingsPlaceFacts ReadSettingsPlaceFacts();
