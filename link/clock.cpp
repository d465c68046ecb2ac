#include "link/clock.h"

#include <chrono>

#include "link/link_state.h"

namespace {

uint64_t SteadyMicroseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

}  // namespace

uint32_t SteadyClockTickCount() {
    // Only the low 32 bits are kept; every user takes unsigned differences.
    return static_cast<uint32_t>(SteadyMicroseconds() / 1000u);
}

uint32_t TickCount() {
    const TickSource source = LinkRunState().tickSource;
    // Only the low 32 bits are kept, as for the steady clock.
    return source != nullptr ? source() : static_cast<uint32_t>(MonotonicMicroseconds() / 1000u);
}

uint64_t MonotonicMicroseconds() {
    const LinkState& link = LinkRunState();
    if (link.tickSource != nullptr) {
        return uint64_t{link.tickSource()} * 1000u;
    }
    return SteadyMicroseconds() + link.clockAheadUs;
}

void SetTickSource(TickSource source) {
    LinkRunState().tickSource = source;
}

void SkipClockAhead(uint32_t ms) {
    LinkRunState().clockAheadUs += uint64_t{ms} * 1000u;
}
