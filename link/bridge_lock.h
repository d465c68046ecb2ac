// One program per controller: while a program of ours has a bridge open it
// holds an advisory lock (flock) on the bridge's device node. The lock holds
// across users and ends with the process, however the process ends.
#pragma once

enum class BridgeLockResult {
    kLocked,       // taken; held until Release() or destruction
    kNotLockable,  // the path is no file that can be locked: go on without it
    kInUse,        // another program holds the bridge
};

class BridgeLock {
  public:
    BridgeLock() = default;
    ~BridgeLock();
    BridgeLock(BridgeLock&& other) noexcept;
    BridgeLock& operator=(BridgeLock&& other) noexcept;
    BridgeLock(const BridgeLock&) = delete;
    BridgeLock& operator=(const BridgeLock&) = delete;

    // Takes the lock on the device node `path` without waiting (a lock
    // already held is released first).
    BridgeLockResult Acquire(const char* path);
    void Release();
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};
