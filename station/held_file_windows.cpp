#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "station/held_file.h"

namespace {

bool WriteAll(HANDLE file, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
            return false;
        }
        done += wrote;
    }
    return true;
}

// A temporary file's name of this process's own, in the system's folder for them.
std::wstring TemporaryName() {
    std::array<wchar_t, MAX_PATH + 1> folder{};
    std::array<wchar_t, MAX_PATH + 1> name{};
    if (GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
        GetTempFileNameW(folder.data(), L"tfh", 0, name.data()) == 0) {
        return {};
    }
    return name.data();
}

}  // namespace

FileDescriptor HoldFileBytes(std::span<const uint8_t> bytes) {
    const std::wstring name = TemporaryName();
    if (name.empty()) {
        return FileDescriptor();
    }
    // Others may read it, never write, rename or delete it; it goes with its
    // last handle (the station's and its children's).
    const HANDLE made =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        DeleteFileW(name.c_str());
        return FileDescriptor();
    }
    // The one handle kept may only read: what was written stays as it is.
    HANDLE readOnly = nullptr;
    const bool held = WriteAll(made, bytes) && FlushFileBuffers(made) &&
                      DuplicateHandle(GetCurrentProcess(), made, GetCurrentProcess(), &readOnly,
                                      FILE_GENERIC_READ, FALSE, 0);
    CloseHandle(made);
    if (!held) {
        return FileDescriptor();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(readOnly), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(readOnly);
        return FileDescriptor();
    }
    return FileDescriptor(fd);
}

int HeldFileChildNumber(int heldFd) {
    // Handles are 32-bit values even in a 64-bit process.
    return static_cast<int>(_get_osfhandle(heldFd));
}
