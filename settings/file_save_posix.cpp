#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "base/file_descriptor.h"
#include "settings/file_save.h"
#include "settings/link_follow.h"

namespace fs = std::filesystem;

namespace {

// Temporary files are the file's name with ".~0" to ".~15" appended.
constexpr int kTemporaryNames = 16;

std::string TemporaryName(const std::string& target, int number) {
    return target + ".~" + std::to_string(number);
}

// Writes the whole of `content` at `offset` (from the start of the file).
bool WriteAll(int fd, const std::string& content, off_t offset = 0) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = ::pwrite(fd, content.data() + done, content.size() - done,
                                         offset + static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The rename is only durable once the folder that holds the name is on disk.
void SyncFolderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen()) {
        ::fsync(dir.Get());
    }
}

// Locks the open temporary file `fd` and tells whether `name` still names it:
// another instance may have removed or renamed it since it was opened.
bool LockIfStillNamed(int fd, const std::string& name) {
    struct stat opened {};
    struct stat named {};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
           ::lstat(name.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
}

// Temporary files of an earlier run that ended half-way through a save would
// otherwise take the names one by one. A save in progress holds a lock on its
// temporary file, so another instance's running save is never taken away.
void RemoveLeftoverTemporaries(const std::string& target) {
    for (int number = 0; number < kTemporaryNames; ++number) {
        const std::string name = TemporaryName(target, number);
        const FileDescriptor file(
            ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // A running save may have renamed it into place meanwhile and made a
        // new temporary file of that name.
        if (LockIfStillNamed(file.Get(), name)) {
            ::unlink(name.c_str());
        }
    }
}

// A new temporary file next to `target`, locked, or none when no name is free
// or the folder takes no new file.
std::optional<std::string> CreateTemporary(const std::string& target, mode_t mode,
                                           FileDescriptor& file) {
    for (int number = 0; number < kTemporaryNames; ++number) {
        const std::string name = TemporaryName(target, number);
        FileDescriptor created(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!created.IsOpen()) {
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        // A cleaner of another instance may have removed it between the two calls.
        if (!LockIfStillNamed(created.Get(), name)) {
            continue;
        }
        file.TakeFrom(created);
        return name;
    }
    return std::nullopt;
}

enum class Replaced { kDone, kFailed, kNotPossible };

// Writes a temporary file and renames it over `target`. kNotPossible when no
// temporary file can be made or it could not be given the old file's owner.
Replaced ReplaceThroughTemporary(const std::string& target, const std::string& content,
                                 const struct stat* old) {
    FileDescriptor file;
    // A new file gets the usual mode for the user's umask; a replacement gets
    // the old file's mode below, and is private until then.
    const std::optional<std::string> temporary =
        CreateTemporary(target, old != nullptr ? 0600 : 0666, file);
    if (!temporary) {
        return Replaced::kNotPossible;
    }
    const auto discard = [&](Replaced result) {
        file.Close();
        ::unlink(temporary->c_str());
        return result;
    };
    if (old != nullptr) {
        // A run as root must not take the file away from its user.
        struct stat mine {};
        if (::fstat(file.Get(), &mine) != 0) {
            return discard(Replaced::kFailed);
        }
        if ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
            ::fchown(file.Get(), old->st_uid, old->st_gid) != 0) {
            return discard(Replaced::kNotPossible);
        }
        if (::fchmod(file.Get(), old->st_mode & 07777) != 0) {
            return discard(Replaced::kFailed);
        }
    }
    // Still open, and so still locked, until it has its new name: another
    // instance's cleaner would take an unlocked temporary file away.
    if (!WriteAll(file.Get(), content) || ::fsync(file.Get()) != 0 ||
        ::rename(temporary->c_str(), target.c_str()) != 0) {
        return discard(Replaced::kFailed);
    }
    file.Close();
    SyncFolderOf(target);
    return Replaced::kDone;
}

// Rewrites the open file `fd` (of `oldSize` bytes) only when the whole new
// content is sure to fit: no longer than the old, or its room reserved first.
// A full disk then refuses the save instead of cutting the file.
bool RewriteInPlace(int fd, off_t oldSize, const std::string& content) {
    const auto newSize = static_cast<off_t>(content.size());
    if (newSize > oldSize && !GrowWithBlankLines(fd, oldSize, newSize)) {
        return false;
    }
    const off_t grown = std::max(oldSize, newSize);
    return WriteOverInPlace(fd, grown, content) && ::ftruncate(fd, newSize) == 0 &&
           ::fsync(fd) == 0;
}

}  // namespace

bool GrowWithBlankLines(int fd, off_t oldSize, off_t newSize) {
    // Line ends rather than the zero bytes a reservation of room would add:
    // a file with a zero byte is no settings file, and is never rewritten.
    // Written and synced, the room is the file's; a full disk says so here.
    const std::string blank(static_cast<std::size_t>(newSize - oldSize), '\n');
    if (WriteAll(fd, blank, oldSize) && ::fsync(fd) == 0) {
        return true;
    }
    [[maybe_unused]] const int ignored = ::ftruncate(fd, oldSize);
    return false;
}

bool WriteOverInPlace(int fd, off_t oldSize, const std::string& content) {
    return WriteAll(fd, PaddedToLength(content, static_cast<std::size_t>(oldSize))) &&
           ::fsync(fd) == 0;
}

bool IsWritableFile(const std::string& path) {
    const std::string target = FollowLinks(path);
    if (target.empty()) {
        return false;
    }
    const FileDescriptor file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return file.IsOpen();
}

bool SaveFileContent(const std::string& path, const std::string& content) {
    // A link stays a link, also one whose file does not exist yet.
    const std::string target = FollowLinks(path);
    if (target.empty()) {
        return false;
    }
    RemoveLeftoverTemporaries(target);

    // An existing file must be writable as it is: a file the user made
    // read-only stays as it is, though the rename would replace it regardless.
    const FileDescriptor existing(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat old {};
    if (existing.IsOpen()) {
        if (::fstat(existing.Get(), &old) != 0 || !S_ISREG(old.st_mode)) {
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }

    const Replaced replaced =
        ReplaceThroughTemporary(target, content, existing.IsOpen() ? &old : nullptr);
    if (replaced != Replaced::kNotPossible) {
        return replaced == Replaced::kDone;
    }
    // No temporary file (a read-only folder, every name taken) or one that
    // would change hands: the file itself, where the content is sure to fit.
    return existing.IsOpen() && RewriteInPlace(existing.Get(), old.st_size, content);
}
