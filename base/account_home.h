// The account's own home, and whether a folder the environment names is this
// process's to write into: root with a user's environment (sudo may keep
// $HOME) would leave root-owned folders in that user's home, which the user
// could then no longer write to. The settings and the history keep to this.
#pragma once

#include <sys/types.h>

#include <string>

// The home folder of `user` in the password database; empty when unknown.
std::string AccountHome(uid_t user);
// False when the process runs as root and `folder` exists and belongs to
// another user; true otherwise (an empty `folder` too).
bool EnvironmentFolderTrusted(const std::string& folder);
