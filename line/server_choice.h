// Which server of the line a command sends to and asks: the --server option,
// else the TOUCHFLASH_SERVER environment, else the `Server=` line of the
// system's file (/etc/touchflash/touchflash.conf, or the file that
// TOUCHFLASH_CONF names), and how it is shown without its password.
#pragma once

#include <string>

// The system's file of the line's settings.
inline constexpr const char* kSystemConfPath = "/etc/touchflash/touchflash.conf";

struct ServerChoice {
    std::string conninfo;  // a libpq URI or keyword string; empty: no server
    std::string from;      // where it came from: "--server", "TOUCHFLASH_SERVER" or the file
};

// `option`: the --server option's value (empty: not given); `environment`
// and `confOverride`: TOUCHFLASH_SERVER's and TOUCHFLASH_CONF's values or
// null.
ServerChoice ChooseServer(const std::string& option, const char* environment,
                          const char* confOverride);
// The same from this process's environment.
ServerChoice ChooseServerFromEnvironment(const std::string& option);
