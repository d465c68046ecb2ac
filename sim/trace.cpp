/*
 * Keeps entries in the order they were added and hands out copies; once full it drops new entries
 * and keeps the oldest, while empty polls are still counted.
 */
#include "sim/trace.h"

#include <algorithm>

namespace sim {

void Trace::Add(unsigned long long timeUs, int bridge, int direction, int result,
                const unsigned char* report, std::size_t length) {
    if (entries_.size() >= kMaxEntries) {
        return;
    }
    sim_trace_entry entry{};
    entry.time_ms = static_cast<unsigned int>(timeUs / 1000);
    entry.time_us = timeUs;
    entry.bridge = bridge;
    entry.direction = direction;
    entry.result = result;
    if (report != nullptr) {
        // Longer reports are cut to 38 bytes; after shorter ones the rest stays zero.
        std::copy_n(report, std::min<std::size_t>(length, SIM_REPORT_SIZE), entry.report);
    }
    entries_.push_back(entry);
}

bool Trace::Get(int index, sim_trace_entry& entry) const {
    if (index < 0 || index >= Count()) {
        return false;
    }
    entry = entries_[static_cast<std::size_t>(index)];
    return true;
}

void Trace::Clear() {
    entries_.clear();
    emptyPolls_ = 0;
}

}  // namespace sim
