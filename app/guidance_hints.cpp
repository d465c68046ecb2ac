#include "app/guidance_hints.h"

#include "texts/guidance.h"

std::optional<std::string> GuidanceHints::AfterTick(bool connected, LinkResult lastPoll) {
    if (connected) {
        // Found: the next loss or refusal gets its hint again.
        ticksWithoutBridge_ = 0;
        shown_ = false;
        return std::nullopt;
    }
    if (shown_) {
        return std::nullopt;
    }
    if (lastPoll == LinkResult::kAccessDenied) {
        shown_ = true;
        return AccessDeniedGuidance();
    }
    if (lastPoll != LinkResult::kDisconnected) {
        // A bridge is there (in use, or answering badly): not a plugging matter.
        ticksWithoutBridge_ = 0;
        return std::nullopt;
    }
    if (++ticksWithoutBridge_ < kTicksBeforeNoBridgeHint) {
        return std::nullopt;
    }
    shown_ = true;
    return NoControllerGuidance();
}
