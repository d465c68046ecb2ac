/*
 * Asks gethostname for the machine and the password database for the real user ID's account.
 */
#include <pwd.h>
#include <unistd.h>

#include <array>

#include "device/account_names.h"

std::string HostName() {
    // The last byte is held back and stays zero, so a name cut short still ends.
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

std::string UserName() {
    const uid_t user = getuid();
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup falls back to the number, like a missing entry.
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        return found->pw_name;
    }
    return std::to_string(user);
}
