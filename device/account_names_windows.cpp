#include <windows.h>

#include <array>

#include "base/wide_text.h"
#include "device/account_names.h"

std::string HostName() {
    std::array<wchar_t, MAX_COMPUTERNAME_LENGTH + 1> name{};
    DWORD size = static_cast<DWORD>(name.size());
    if (!GetComputerNameW(name.data(), &size)) {
        return {};
    }
    return WideToUtf8Text(std::wstring_view(name.data(), size));
}

// Windows names every account; a failed query leaves the record's user empty.
std::string UserName() {
    std::array<wchar_t, 257> name{};
    DWORD size = static_cast<DWORD>(name.size());
    if (!GetUserNameW(name.data(), &size) || size == 0) {
        return {};
    }
    // The size counts the terminating zero.
    return WideToUtf8Text(std::wstring_view(name.data(), size - 1));
}
