// The history's summary (history/history_stats.h) as a person reads it, a
// line each, and as one JSON object.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "history/history_stats.h"

// Units and records, the yields, the cycle's times, then each group of
// failures under its heading (in the language in force).
std::vector<std::string> StatsLines(const HistoryStats& stats);

// The `stats` event: the counts, the yields (null without a unit), the
// cycle's times in milliseconds (null without one) and the failures' groups.
JsonObject StatsJson(const HistoryStats& stats);
