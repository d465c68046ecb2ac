// What the block writes came to: the bytes counted as written and the writes
// whose answer was lost and forgiven. Plain data, for the update's record.
#pragma once

#include <cstdint>
#include <vector>

#include "link/result.h"

// A write whose answer was lost, counted as written by the forgiving rule.
struct ForgivenWrite {
    uint16_t offset = 0;
    LinkResult failure = LinkResult::kOk;  // what went wrong with its answer
};

// What the block writes since the tally was last cleared came to: the bytes
// of the chunks counted as written, and those of them that were forgiven.
struct WriteTally {
    uint32_t bytesWritten = 0;
    std::vector<ForgivenWrite> forgiven;
};
