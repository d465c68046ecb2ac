// One program per controller: while a program of ours has a bridge open it
// holds an advisory lock (flock) on the bridge's device node. The lock holds
// across users and ends with the process, however the process ends.
#pragma once

#include "base/file_descriptor.h"

enum class BridgeLockResult {
    kLocked,       // taken; held until Release() or destruction
    kNotLockable,  // the path is no file that can be locked: go on without it
    kInUse,        // another program holds the bridge
};

class BridgeLock {
  public:
    // Takes the lock on the device node `path` without waiting (a lock
    // already held is released first).
    BridgeLockResult Acquire(const char* path);
    // Closing the only descriptor of the open file ends its lock.
    void Release() { fd_.Close(); }
    bool Held() const { return fd_.IsOpen(); }

  private:
    FileDescriptor fd_;
};
