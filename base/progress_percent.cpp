/*
 * Computes a percentage rounded down: 199 of 200 gives 99, not 100.
 */
#include "base/progress_percent.h"

#include <algorithm>

int ProgressPercent(uint64_t done, uint64_t total) {
    if (total == 0) {
        return 100;
    }
    return static_cast<int>(std::min<uint64_t>(done, total) * 100 / total);
}
