/*
 * Sums up a history in one pass over the store's brief records. The pass counts records and
 * failures, notes each unit's first and last result and collects the durations. Unit totals,
 * median, 95 % rank and sorted failure lists follow once the whole read has succeeded.
 */
#include "history/history_stats.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "device/version_text.h"

namespace {

// An after serial of 0 counts as none, and the one before stands in.
uint32_t UnitKey(const UpdateRecord& record) {
    return record.after && record.after->serialNumber != 0 ? record.after->serialNumber
                                                           : record.before.serialNumber;
}

// The code alone does not decide: an unfinished record has no result yet.
bool Passed(const UpdateRecord& record) {
    return record.finished && record.code == 0;
}

}  // namespace

std::vector<FailureCount> CountsMostFirst(const std::map<std::string, uint32_t>& counts) {
    std::vector<FailureCount> sorted;
    for (const auto& [key, count] : counts) {
        sorted.push_back({key, count});
    }
    // The map yields its keys in order and the stable sort keeps that order among equals: a=2,
    // b=5, c=2 gives b, a, c.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const FailureCount& a, const FailureCount& b) { return a.count > b.count; });
    return sorted;
}

HistoryResult ComputeHistoryStats(HistoryStore& store, HistoryQuery query, HistoryStats& stats) {
    stats = {};
    query.limit.reset();
    // Newest first: a unit's first record seen is its last one, and the one
    // seen last its first.
    struct Unit {
        bool lastPassed = false;
        bool firstPassed = false;
    };
    std::unordered_map<uint32_t, Unit> units;
    std::vector<uint64_t> cycles;
    std::map<std::string, uint32_t> byReason;
    std::map<std::string, uint32_t> byVersion;
    std::map<std::string, uint32_t> byHost;
    const HistoryResult read = store.ForEachBrief(query, [&](const UpdateRecord& record) {
        ++stats.records;
        const bool passed = Passed(record);
        // A unit that failed, then passed, is read as pass, fail: lastPassed is set once, to true,
        // while firstPassed is overwritten down to the oldest record, ending false.
        const auto [unit, first] = units.try_emplace(UnitKey(record));
        if (first) {
            unit->second.lastPassed = passed;
        }
        unit->second.firstPassed = passed;
        if (record.kind == RecordKind::kUpdate && record.finished) {
            cycles.push_back(record.durationMs);
        }
        if (!passed) {
            ++byReason[record.resultText.empty() ? OutcomeWord(record) : record.resultText];
            ++byVersion[VersionText(record.fileVersion)];
            ++byHost[record.host];
        }
        return true;
    });
    // On failure stats holds no more than the count of records read so far.
    if (!read.Ok()) {
        return read;
    }
    stats.units = static_cast<uint32_t>(units.size());
    for (const auto& [key, unit] : units) {
        stats.passedFirst += unit.firstPassed ? 1 : 0;
        stats.passedFinal += unit.lastPassed ? 1 : 0;
    }
    if (!cycles.empty()) {
        // Both figures are read by position, so the sort comes first. Durations 10, 20, 30, 50
        // give the median (20 + 30) / 2 = 25 and the rank (4 * 95 + 99) / 100 = 4, so the p95 is
        // 50.
        std::sort(cycles.begin(), cycles.end());
        const std::size_t n = cycles.size();
        stats.medianCycleMs = n % 2 == 1 ? cycles[n / 2] : (cycles[n / 2 - 1] + cycles[n / 2]) / 2;
        // The nearest rank: the smallest duration that 95 % of them do not exceed.
        stats.p95CycleMs = cycles[(n * 95 + 99) / 100 - 1];
    }
    stats.byReason = CountsMostFirst(byReason);
    stats.byVersion = CountsMostFirst(byVersion);
    stats.byHost = CountsMostFirst(byHost);
    return {};
}
