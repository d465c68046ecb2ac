/*
 * Turns a finished HistoryStats into output and computes no statistics itself. StatsLines and
 * StatsJson read the same struct, but the lines show percents and seconds where the JSON carries
 * fractions and milliseconds. A value that does not exist, a yield without units or a time without
 * cycles, becomes "-" in the lines and null in the JSON, so neither form passes it off as zero.
 */
#include "history/stats_text.h"

#include "base/text_format.h"
#include "texts/language.h"

namespace {

std::string Percent(uint32_t part, uint32_t whole) {
    // 100.0 makes the arithmetic floating point: 47 of 50 gives 94, where the integer 47 / 50
    // would give 0.
    return whole == 0 ? "-" : FormatDecimal(100.0 * part / whole, 1) + " %";
}

std::string Seconds(const std::optional<uint64_t>& ms) {
    return ms ? FormatDecimal(static_cast<double>(*ms) / 1000.0, 1) : "-";
}

void AddMs(JsonObject& json, const char* key, const std::optional<uint64_t>& ms) {
    if (ms) {
        json.Add(key, static_cast<int64_t>(*ms));
    } else {
        json.AddNull(key);
    }
}

}  // namespace

std::vector<std::string> StatsLines(const HistoryStats& stats) {
    std::vector<std::string> lines;
    lines.push_back(FormatText(SelectText(kTextCliStatsUnits), static_cast<int>(stats.units),
                               static_cast<int>(stats.records)));
    // The temporary strings behind c_str() live until the whole statement ends, so FormatText may
    // read them.
    lines.push_back(FormatText(SelectText(kTextCliStatsYield),
                               Percent(stats.passedFirst, stats.units).c_str(),
                               Percent(stats.passedFinal, stats.units).c_str()));
    lines.push_back(FormatText(SelectText(kTextCliStatsCycle), Seconds(stats.medianCycleMs).c_str(),
                               Seconds(stats.p95CycleMs).c_str()));
    // counts refers to the vectors inside stats, so no list is copied.
    const struct {
        LocalizedText heading;
        const std::vector<FailureCount>& counts;
    } groups[] = {{kTextCliStatsByReason, stats.byReason},
                  {kTextCliStatsByVersion, stats.byVersion},
                  {kTextCliStatsByHost, stats.byHost}};
    for (const auto& group : groups) {
        // The heading is written even when its group has no failures.
        lines.emplace_back(SelectText(group.heading));
        for (const FailureCount& count : group.counts) {
            lines.push_back(FormatText("  %6u  %s", count.count, count.key.c_str()));
        }
    }
    return lines;
}

JsonObject StatsJson(const HistoryStats& stats) {
    JsonObject json;
    json.Add("event", "stats")
        .Add("records", static_cast<int64_t>(stats.records))
        .Add("units", static_cast<int64_t>(stats.units))
        .Add("passed_first", static_cast<int64_t>(stats.passedFirst))
        .Add("passed_final", static_cast<int64_t>(stats.passedFinal));
    // Both branches add the same two keys, so a reader finds them in any case; 3 of 4 units is
    // 0.75 here, not 75.
    if (stats.units != 0) {
        json.AddDecimal("first_pass_yield", static_cast<double>(stats.passedFirst) / stats.units, 4)
            .AddDecimal("final_yield", static_cast<double>(stats.passedFinal) / stats.units, 4);
    } else {
        json.AddNull("first_pass_yield").AddNull("final_yield");
    }
    AddMs(json, "median_cycle_ms", stats.medianCycleMs);
    AddMs(json, "p95_cycle_ms", stats.p95CycleMs);
    const auto items = [](const std::vector<FailureCount>& counts, const char* key) {
        std::vector<JsonObject> list;
        for (const FailureCount& count : counts) {
            list.push_back(
                JsonObject().Add(key, count.key).Add("count", static_cast<int64_t>(count.count)));
        }
        return list;
    };
    json.Add("failures_by_reason", items(stats.byReason, "reason"))
        .Add("failures_by_file_version", items(stats.byVersion, "file_version"))
        .Add("failures_by_host", items(stats.byHost, "host"));
    return json;
}
