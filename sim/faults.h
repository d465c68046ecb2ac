// Faults injected into a bridge: which requests they hit and what they make
// of the answer.
#pragma once

#include <string>
#include <vector>

#include "sim/sim_report.h"

namespace sim {

class FaultList {
  public:
    void Add(uint8_t commandByte, int fault, int skip, int count);
    void Clear() {
        rules_.clear();
        runLimit_ = 0;
    }
    // The faults hit only the first `runs` program runs in which one is
    // due: each such run adds a line to the file `countFile`, and a run
    // that finds `runs` lines there meets none. A station's first attempt
    // fails, its retry does not.
    void LimitRuns(int runs, std::string countFile);
    // The fault for this request (SIM_FAULT_NONE when none); counts the
    // request against every rule it matches. The first rule that is due wins.
    int Pick(uint8_t requestByte);

  private:
    // Whether this run meets the faults: counted once, when the first is due.
    bool RunMeetsFaults();

    struct Rule {
        uint8_t commandByte;  // 0: any request
        int fault;
        int skip;
        int count;  // -1: no end
    };
    std::vector<Rule> rules_;
    int runLimit_ = 0;  // 0: every run
    std::string runCountFile_;
    int runMeets_ = -1;  // -1: not counted yet; else 0 or 1
};

// The answer a fault puts in place of `shape` (the answer the request would
// have had). Only for the faults that answer with a report.
Report FaultyAnswer(int fault, const Report& request, const Report& shape);

}  // namespace sim
