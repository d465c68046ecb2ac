// How far a piece of work has come, in whole percent: the command line's
// progress display and the station's live lines show the same figure.
#pragma once

#include <cstdint>

// Whole percent of `done` out of `total` (100 when total is 0), never above 100.
int ProgressPercent(uint64_t done, uint64_t total);
