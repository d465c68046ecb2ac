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
    return source != nullptr ? source() : SteadyClockTickCount();
}

uint64_t MonotonicMicroseconds() {
    const TickSource source = LinkRunState().tickSource;
    return source != nullptr ? uint64_t{source()} * 1000u : SteadyMicroseconds();
}

void SetTickSource(TickSource source) {
    LinkRunState().tickSource = source;
}
