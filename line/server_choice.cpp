/*
 * Takes the server from the first source that names one, the option, the environment or the file,
 * and returns it with that source's name; IniFile is used only when the first two are empty.
 */
#include "line/server_choice.h"

#include <cstdlib>

#include "settings/ini_file.h"

ServerChoice ChooseServer(const std::string& option, const char* environment,
                          const char* confOverride) {
    if (!option.empty()) {
        return {option, "--server"};
    }
    if (environment != nullptr && *environment != '\0') {
        return {environment, "TOUCHFLASH_SERVER"};
    }
    const std::string path =
        confOverride != nullptr && *confOverride != '\0' ? confOverride : kSystemConfPath;
    const IniFile file(path);
    // `from` names the file even when conninfo comes back empty.
    return {file.ReadString("line", "Server", ""), path};
}

ServerChoice ChooseServerFromEnvironment(const std::string& option) {
    return ChooseServer(option, std::getenv("TOUCHFLASH_SERVER"), std::getenv("TOUCHFLASH_CONF"));
}
