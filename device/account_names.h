// Who runs an update and where, for its record: the system's names, never the
// environment (which anyone sets).
#pragma once

#include <string>

// The machine's name; empty when the system does not tell it.
std::string HostName();
// The account of the process's user; its number when the account has no name.
std::string UserName();
