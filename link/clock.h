// Monotonic millisecond tick count. It is kept as unsigned 32-bit and may
// wrap; differences are always taken as unsigned 32-bit values.
#pragma once

#include <cstdint>

#include "link/link_state.h"

uint32_t TickCount();

// The steady clock itself, whatever source is installed.
uint32_t SteadyClockTickCount();
// Used by tests: TickCount() returns what `source` returns (a shifted or a
// frozen clock); nullptr puts the steady clock back.
void SetTickSource(TickSource source);
