#include "link/bridge_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

BridgeLock::~BridgeLock() {
    Release();
}

BridgeLock::BridgeLock(BridgeLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

BridgeLock& BridgeLock::operator=(BridgeLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

BridgeLockResult BridgeLock::Acquire(const char* path) {
    Release();
    if (path == nullptr || path[0] == '\0') {
        return BridgeLockResult::kNotLockable;
    }
    // Read access is enough for the lock; the node's own handle is opened by
    // the HID library. Not inherited by programs we might start.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return BridgeLockResult::kNotLockable;
    }
    int locked = 0;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool inUse = errno == EWOULDBLOCK;
        close(fd);
        return inUse ? BridgeLockResult::kInUse : BridgeLockResult::kNotLockable;
    }
    fd_ = fd;
    return BridgeLockResult::kLocked;
}

void BridgeLock::Release() {
    if (fd_ >= 0) {
        // Closing the only descriptor of the open file ends its lock.
        close(fd_);
        fd_ = -1;
    }
}
