#include "link/clock.h"

#include <chrono>

namespace {

uint32_t SteadyTickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // Only the low 32 bits are kept; every user takes unsigned differences.
    return static_cast<uint32_t>(ms);
}

TickSource tickSource = nullptr;

}  // namespace

uint32_t TickCount() {
    return tickSource != nullptr ? tickSource() : SteadyTickCount();
}

uint32_t SteadyClockTickCount() {
    return SteadyTickCount();
}

void SetTickSource(TickSource source) {
    tickSource = source;
}
