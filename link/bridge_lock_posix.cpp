#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

#include "link/bridge_lock.h"

BridgeLockResult BridgeLock::Acquire(const char* path) {
    Release();
    if (path == nullptr || path[0] == '\0') {
        return BridgeLockResult::kNotLockable;
    }
    // Read access is enough for the lock; the node's own handle is opened by
    // the HID library. Not inherited by programs we might start.
    FileDescriptor node(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!node.IsOpen()) {
        return BridgeLockResult::kNotLockable;
    }
    int locked = 0;
    do {
        locked = ::flock(node.Get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        return errno == EWOULDBLOCK ? BridgeLockResult::kInUse : BridgeLockResult::kNotLockable;
    }
    fd_ = std::move(node);
    return BridgeLockResult::kLocked;
}
