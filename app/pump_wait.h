// Waiting while the window stays alive.
#pragma once

#include <cstdint>

// Returns after at least `milliseconds`, having processed the window's events
// in the meantime; the thread sleeps between events. 0 returns at once
// without processing anything.
void WaitProcessingEvents(uint32_t milliseconds);
