#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "base/wide_text.h"
#include "device/file_access.h"

FileDescriptor OpenRegularFile(const std::string& path, bool* missing) {
    // The name as UTF-16 to the system; binary, or a 0x1A byte would end the
    // reading as the end of a text file.
    const std::wstring wide = Utf8ToWide(path);
    struct _stat64 info {};
    if (_wstat64(wide.c_str(), &info) != 0) {
        if (missing != nullptr) {
            *missing = errno == ENOENT;
        }
        return FileDescriptor();
    }
    if (missing != nullptr) {
        *missing = false;
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        return FileDescriptor();
    }
    FileDescriptor file(_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
    if (file.IsOpen() &&
        (_fstat64(file.Get(), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)) {
        file.Close();
    }
    return file;
}

long long FileLength(int fd) {
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0) {
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

std::size_t ReadUpTo(int fd, uint8_t* bytes, std::size_t count) {
    // Read at each offset, as pread does: a station's held file is one handle
    // its updates inherit together, sharing its position.
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    std::size_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 20));
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done);
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(done) >> 32);
        DWORD got = 0;
        if (!ReadFile(file, bytes + done, chunk, &got, &at) || got == 0) {
            break;
        }
        done += got;
    }
    return done;
}
