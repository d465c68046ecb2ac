#include "link/clock.h"

#include <chrono>

namespace {

uint64_t SteadyMicroseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

TickSource tickSource = nullptr;

}  // namespace

uint32_t TickCount() {
    return tickSource != nullptr ? tickSource() : SteadyClockTickCount();
}

uint64_t MonotonicMicroseconds() {
    return tickSource != nullptr ? uint64_t{tickSource()} * 1000u : SteadyMicroseconds();
}

uint32_t SteadyClockTickCount() {
    // Only the low 32 bits are kept; every user takes unsigned differences.
    return static_cast<uint32_t>(SteadyMicroseconds() / 1000u);
}

void SetTickSource(TickSource source) {
    tickSource = source;
}
