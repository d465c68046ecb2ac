#include <windows.h>

#include <filesystem>

#include "sim/file_stamp.h"

namespace sim {

FileStamp StampOfFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    const std::wstring wide = std::filesystem::path(std::u8string(path.begin(), path.end()));
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &info)) {
        return {};
    }
    const auto size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const auto written = (static_cast<int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                         info.ftLastWriteTime.dwLowDateTime;
    // The file's time in 100 ns steps.
    return {true, 0, size, written * 100};
}

}  // namespace sim
