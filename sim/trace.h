// The record of the reports that crossed the bridges: every report the host
// sent, and every get-feature call that did not hand out an empty report
// (answers, and failed or short polls), each with its time and the result of
// the hidapi call. Empty answers are only counted: the host polls back to back.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/sim_control.h"

namespace sim {

class Trace {
  public:
    // Entries beyond this are dropped until the trace is cleared.
    static constexpr std::size_t kMaxEntries = 500000;

    void Add(unsigned long long timeUs, int bridge, int direction, int result,
             const unsigned char* report, std::size_t length);
    void CountEmptyPoll() { ++emptyPolls_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    bool Get(int index, sim_trace_entry& entry) const;
    unsigned long EmptyPolls() const { return emptyPolls_; }
    void Clear();

  private:
    std::vector<sim_trace_entry> entries_;
    unsigned long emptyPolls_ = 0;
};

}  // namespace sim
