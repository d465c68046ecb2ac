#include <windows.h>

#include <vector>

#include "base/program_file.h"
#include "base/wide_text.h"

std::string OwnProgramFile() {
    // A long path may not fit MAX_PATH: the buffer grows until it does.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::vector<wchar_t> name(size);
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            return WideToUtf8Text(std::wstring_view(name.data(), length));
        }
    }
    return {};
}
