/*
 * Opens, measures and reads files through POSIX calls. OpenRegularFile supplies the descriptor
 * that the other two functions work on, and failures come back as a closed descriptor, -1 or a
 * short count.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "device/file_access.h"

FileDescriptor OpenRegularFile(const std::string& path, bool* missing) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (missing != nullptr) {
            *missing = errno == ENOENT || errno == ENOTDIR;
        }
        return FileDescriptor();
    }
    if (missing != nullptr) {
        *missing = false;
    }
    if (!S_ISREG(info.st_mode)) {
        return FileDescriptor();
    }
    // O_NONBLOCK matters if a pipe has taken the name since the stat: a plain open would wait for
    // a writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.IsOpen() && (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))) {
        file.Close();
    }
    return file;
}

long long FileLength(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

std::size_t ReadUpTo(int fd, uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // `done` is both the buffer index and the file offset, so a short read resumes exactly
        // where it stopped.
        const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(done));
        // A signal interrupted the call before it read anything; the same range is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}
