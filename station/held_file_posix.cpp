#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "station/held_file.h"

namespace {

// Above the numbers a child's file actions give out, so that handing it on
// as kHeldFileChildFd is always a real dup2 (which clears close-on-exec).
constexpr int kLowestHeldFd = 10;

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

FileDescriptor HoldFileBytes(std::span<const uint8_t> bytes) {
    FileDescriptor made(::memfd_create("touchflash-firmware", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!made.IsOpen() || !WriteAll(made.Get(), bytes)) {
        return FileDescriptor();
    }
    constexpr int kSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
    if (::fcntl(made.Get(), F_ADD_SEALS, kSeals) != 0) {
        return FileDescriptor();
    }
    FileDescriptor held(::fcntl(made.Get(), F_DUPFD_CLOEXEC, kLowestHeldFd));
    return held;
}

int HeldFileChildNumber(int /*heldFd*/) {
    return kHeldFileChildFd;
}
