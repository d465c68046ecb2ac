// history: the update history's records, newest first, as text, JSON lines
// or CSV; their summary; a copy of the file.
#include "base/sha256.h"
#include "base/text_format.h"
#include "cli/commands.h"
#include "contract/record_json.h"
#include "history/history_location.h"
#include "history/history_stats.h"
#include "history/history_store.h"
#include "history/record_text.h"
#include "history/stats_text.h"
#include "texts/language.h"

CommandResult RunHistory(const CliOptions& options, Output& output) {
    HistoryQuery query{options.serialNumber, options.since, options.limit,
                       options.outcome,      options.host,  {}};
    if (!options.outcome.empty() && !IsOutcomeWord(options.outcome)) {
        return {ExitCode::kUsage, FormatText(SelectText(kTextCliBadOutcome),
                                             options.outcome.c_str(), OutcomeWordList().c_str())};
    }
    if (!options.sha256.empty()) {
        query.sha256 = NormaliseSha256(options.sha256).value_or("");
        if (query.sha256.empty()) {
            return {ExitCode::kUsage,
                    FormatText(SelectText(kTextCliHistoryBadSha256), options.sha256.c_str())};
        }
    }
    // Reading never creates a history: a place with none is said as such.
    const std::string path = HistoryPathFromEnvironment(options.historyFile);
    HistoryStore store;
    HistoryResult r = store.OpenForReading(path);
    if (r.missing) {
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextCliHistoryMissing), path.c_str())};
    }
    if (r.Ok() && !options.exportFile.empty()) {
        r = store.Export(options.exportFile);
        if (!r.Ok()) {
            return {ExitCode::kFileRefused,
                    FormatText(SelectText(kTextCliHistoryNotExported), r.error.c_str())};
        }
        return {ExitCode::kSuccess,
                FormatText(SelectText(kTextCliHistoryExported), options.exportFile.c_str())};
    }
    if (r.Ok() && options.stats) {
        HistoryStats stats;
        r = ComputeHistoryStats(store, query, stats);
        if (r.Ok()) {
            for (const std::string& line : StatsLines(stats)) {
                output.Line(line);
            }
            output.Event(StatsJson(stats));
            return {ExitCode::kSuccess, {}};
        }
    }
    if (r.Ok() && options.csv) {
        output.Line(kRecordCsvHeader);
    }
    // One record at a time, written as it is read.
    int count = 0;
    if (r.Ok()) {
        r = store.ForEach(query, [&](const UpdateRecord& record) {
            if (options.csv) {
                output.Line(RecordCsvLine(record));
            } else {
                output.Line(RecordLine(record));
            }
            output.Event(JsonObject().Add("event", "record").Append(RecordJson(record)));
            ++count;
            return true;
        });
    }
    if (!r.Ok()) {
        // A history that cannot be read is a file refused, as a firmware file is.
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextHistoryUnreadable), r.error.c_str())};
    }
    // CSV is for a program: nothing but the table on standard output.
    if (options.csv) {
        return {ExitCode::kSuccess, {}};
    }
    return {ExitCode::kSuccess, FormatText(SelectText(kTextCliHistoryCount), count)};
}
