// On Windows the bridge's interface is opened without sharing (link/hid_windows.cpp),
// and that open is the lock: a second program's open fails with a sharing
// violation, which the link reports as the bridge in use. A lock of its own
// would have to be a second open of the interface, which the exclusive one
// refuses to this very program, or a lock file whose name another program
// must derive from the interface's path; the open needs neither, and it ends
// with the process however the process ends. So there is nothing to lock
// here, and the search goes on to the open.
#include "link/bridge_lock.h"

BridgeLockResult BridgeLock::Acquire(const char* /*path*/) {
    Release();
    return BridgeLockResult::kNotLockable;
}
