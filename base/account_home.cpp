#include "base/account_home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

std::string AccountHome(uid_t user) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

bool EnvironmentFolderTrusted(const std::string& folder) {
    const uid_t user = geteuid();
    if (user != 0 || folder.empty()) {
        return true;
    }
    struct stat info {};
    return stat(folder.c_str(), &info) != 0 || info.st_uid == user;
}
