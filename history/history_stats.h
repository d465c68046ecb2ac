// What a line asks of its history at the end of a shift: how many units, how
// many passed at the first try and in the end, how long a cycle takes, and
// which failures came how often.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"

// A failure's key (a reason, a file's version, a host) and how often it came.
struct FailureCount {
    std::string key;
    uint32_t count = 0;
};

struct HistoryStats {
    uint32_t records = 0;
    // The controllers, each by its serial after the update (else before).
    uint32_t units = 0;
    uint32_t passedFirst = 0;  // units whose first record passed (code 0)
    uint32_t passedFinal = 0;  // units whose last record passed
    // Of the finished updates' durations; none without one.
    std::optional<uint64_t> medianCycleMs;
    std::optional<uint64_t> p95CycleMs;
    // Records that did not pass (unfinished ones too), the most frequent first.
    std::vector<FailureCount> byReason;   // the result's English text, else the outcome word
    std::vector<FailureCount> byVersion;  // the file's version ("1.30")
    std::vector<FailureCount> byHost;
};

// The summary of the records `query` takes (its limit aside).
HistoryResult ComputeHistoryStats(HistoryStore& store, HistoryQuery query, HistoryStats& stats);
// `counts` the most frequent first, equal ones in their keys' order (the
// local history's summary and the line's server's alike).
std::vector<FailureCount> CountsMostFirst(const std::map<std::string, uint32_t>& counts);
