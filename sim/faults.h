// Faults injected into a bridge: which requests they hit and what they make
// of the answer.
#pragma once

#include <vector>

#include "sim/sim_report.h"

namespace sim {

class FaultList {
  public:
    void Add(uint8_t commandByte, int fault, int skip, int count);
    void Clear() { rules_.clear(); }
    // The fault for this request (SIM_FAULT_NONE when none); counts the
    // request against every rule it matches. The first rule that is due wins.
    int Pick(uint8_t requestByte);

  private:
    struct Rule {
        uint8_t commandByte;  // 0: any request
        int fault;
        int skip;
        int count;  // -1: no end
    };
    std::vector<Rule> rules_;
};

// The answer a fault puts in place of `shape` (the answer the request would
// have had). Only for the faults that answer with a report.
Report FaultyAnswer(int fault, const Report& request, const Report& shape);

}  // namespace sim
