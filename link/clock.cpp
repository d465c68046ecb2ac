#include "link/clock.h"

#include <chrono>

#include "link/link_state.h"

uint32_t SteadyClockTickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // Only the low 32 bits are kept; every user takes unsigned differences.
    return static_cast<uint32_t>(ms);
}

uint32_t TickCount() {
    const TickSource source = LinkRunState().tickSource;
    return source != nullptr ? source() : SteadyClockTickCount();
}

void SetTickSource(TickSource source) {
    LinkRunState().tickSource = source;
}
