// The link's monotonic clock. TickCount() is a millisecond count kept as
// unsigned 32-bit, which may wrap: differences are always taken as unsigned
// 32-bit values. MonotonicMicroseconds() is the same clock, finer, for
// pauses that must not fall short by a fraction of a millisecond.
#pragma once

#include <cstdint>

// Tests: a shifted or frozen clock in place of the steady one.
using TickSource = uint32_t (*)();

uint32_t TickCount();
uint64_t MonotonicMicroseconds();

// The steady clock itself, whatever source is installed.
uint32_t SteadyClockTickCount();
// Used by tests: TickCount() returns what `source` returns (a shifted or a
// frozen clock), and MonotonicMicroseconds() follows it in whole
// milliseconds; nullptr puts the steady clock back.
void SetTickSource(TickSource source);
