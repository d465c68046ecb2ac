// The save on Windows: the new content written whole to a temporary file
// beside the target, flushed to the disk, then put in the target's place by
// ReplaceFileW (the old file's attributes and security kept) or, when there
// is no old file, by MoveFileExW. A rename over an existing or open file,
// which POSIX allows, fails here; either way the file is the old one or the
// new one, never half of either.
#include <windows.h>

#include <string>

#include "base/wide_text.h"
#include "settings/file_save.h"

namespace {

// Temporary files are the file's name with ".~0" to ".~15" appended.
constexpr int kTemporaryNames = 16;

class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    bool Close() {
        const bool closed = !IsOpen() || CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

bool WriteAll(HANDLE file, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const auto chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, content.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Puts `temporary` in the place of `target`, whose old content is then gone.
bool PutInPlace(const std::wstring& temporary, const std::wstring& target) {
    if (Exists(target)) {
        if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            return true;
        }
    }
    return MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

bool IsWritableFile(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    // The read-only attribute refuses writes to every account, an
    // administrator's too.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return false;
    }
    const FileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsOpen();
}

bool SaveFileContent(const std::string& path, const std::string& content) {
    const std::wstring target = Utf8ToWide(path);
    // A file the user made read-only stays as it is.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && ((attributes & FILE_ATTRIBUTE_READONLY) != 0 ||
                                                  (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        return false;
    }
    for (int number = 0; number < kTemporaryNames; ++number) {
        const std::wstring temporary = target + L".~" + std::to_wstring(number);
        // Not shared while it is written: another instance's save takes the
        // next name. Left behind by a run that ended half-way, it is
        // overwritten only when no one has it open.
        FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsOpen()) {
            if (GetLastError() == ERROR_SHARING_VIOLATION) {
                continue;
            }
            return false;
        }
        const bool written = WriteAll(file.Get(), content) && FlushFileBuffers(file.Get()) != 0;
        if (!file.Close() || !written || !PutInPlace(temporary, target)) {
            DeleteFileW(temporary.c_str());
            return false;
        }
        return true;
    }
    return false;
}
