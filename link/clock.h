// Monotonic millisecond tick count. It is kept as unsigned 32-bit and may
// wrap; differences are always taken as unsigned 32-bit values.
#pragma once

#include <cstdint>

uint32_t TickCount();
