/*
 * Repeats OpenBridge while it reports the bridge in use; any other result ends the loop at once.
 */
#include "link/bridges/bridge_patience.h"

#include "link/bridge.h"
#include "link/clock.h"
#include "ui/shell.h"

namespace {
constexpr uint32_t kRetryPauseMs = 50;
}  // namespace

LinkResult OpenBridgePatiently(uint32_t patienceMs) {
    const uint64_t start = MonotonicMicroseconds();
    const uint64_t patienceUs = static_cast<uint64_t>(patienceMs) * 1000;
    for (;;) {
        const LinkResult opened = OpenBridge();
        // Checked after the try, so a patience of 0 still makes one.
        if (opened != LinkResult::kBridgeInUse || MonotonicMicroseconds() - start >= patienceUs) {
            return opened;
        }
        PumpWait(kRetryPauseMs);
    }
}
