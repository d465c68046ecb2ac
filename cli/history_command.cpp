// history: the update history's records, newest first, as text, JSON lines
// or CSV; their summary; a copy of the file; the records pending for the
// line's server and their sending; the same readings from the server.
#include "base/sha256.h"
#include "base/text_format.h"
#include "cli/commands.h"
#include "contract/record_json.h"
#include "history/history_location.h"
#include "history/history_stats.h"
#include "history/history_store.h"
#include "history/record_text.h"
#include "history/stats_text.h"
#include "line/line_server.h"
#include "line/outbox_sync.h"
#include "line/server_choice.h"
#include "texts/language.h"

namespace {

using EachRecord = std::function<bool(const UpdateRecord&)>;

// Where a reading's records come from: the local history or the line's server.
struct RecordSource {
    std::function<HistoryResult(const HistoryQuery&, const EachRecord&)> forEach;
    std::function<HistoryResult(const HistoryQuery&, HistoryStats&)> stats;
};

// A failure of the line's server as the command ends with it: away or
// refused (13), a build without support (2).
CommandResult ServerFailure(const LineResult& r, const std::string& conninfo) {
    if (r.unsupported) {
        return {ExitCode::kUsage, SelectText(kTextServerUnsupported)};
    }
    if (r.history) {
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextHistoryUnreadable), r.error.c_str())};
    }
    return {ExitCode::kServerUnreachable,
            FormatText(SelectText(r.unreachable ? kTextServerUnreachable : kTextServerFailed),
                       ShownServer(conninfo).c_str(), r.error.c_str())};
}

HistoryResult AsHistory(const LineResult& r) {
    return {r.error};
}

// The records, or their summary, from `source` to `output`.
CommandResult ShowRecords(const CliOptions& options, const HistoryQuery& query,
                          const RecordSource& source, Output& output) {
    if (options.stats) {
        HistoryStats stats;
        if (HistoryResult r = source.stats(query, stats); !r.Ok()) {
            return {ExitCode::kFileRefused,
                    FormatText(SelectText(kTextHistoryUnreadable), r.error.c_str())};
        }
        for (const std::string& line : StatsLines(stats)) {
            output.Line(line);
        }
        output.Event(StatsJson(stats));
        return {ExitCode::kSuccess, {}};
    }
    if (options.csv) {
        output.Line(kRecordCsvHeader);
    }
    // One record at a time, written as it is read.
    int count = 0;
    const HistoryResult r = source.forEach(query, [&](const UpdateRecord& record) {
        if (options.csv) {
            output.Line(RecordCsvLine(record));
        } else {
            output.Line(RecordLine(record));
        }
        output.Event(JsonObject().Add("event", "record").Append(RecordJson(record)));
        ++count;
        return true;
    });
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

// history --server: the same readings from the line's server.
CommandResult ShowServerRecords(const CliOptions& options, const HistoryQuery& query,
                                Output& output) {
    for (const auto& [given, name] : {std::pair{options.pending, "--pending"},
                                      std::pair{!options.exportFile.empty(), "--export"}}) {
        if (given) {
            return {ExitCode::kUsage,
                    FormatText(SelectText(kTextCliOptionsExclusive), "--server", name)};
        }
    }
    LineServer server;
    if (LineResult r = server.Connect(options.server); !r.Ok()) {
        return ServerFailure(r, options.server);
    }
    // A reading that fails once connected is the server's failure too.
    LineResult failed;
    const RecordSource source{[&](const HistoryQuery& q, const EachRecord& each) {
                                  failed = server.ForEach(q, each);
                                  return AsHistory(failed);
                              },
                              [&](const HistoryQuery& q, HistoryStats& stats) {
                                  failed = server.ComputeStats(q, stats);
                                  return AsHistory(failed);
                              }};
    CommandResult result = ShowRecords(options, query, source, output);
    return failed.Ok() ? result : ServerFailure(failed, options.server);
}

// history --sync: what is pending, sent, and how many are left.
CommandResult SyncRecords(const CliOptions& options, const HistoryQuery& query,
                          const std::string& path, Output& output) {
    if (query.serialNumber || !query.since.empty() || query.limit || !query.outcome.empty() ||
        !query.host.empty() || !query.sha256.empty() || !query.station.empty() || options.stats ||
        options.pending || options.csv) {
        return {ExitCode::kUsage, SelectText(kTextServerSyncExclusive)};
    }
    const ServerChoice choice = ChooseServerFromEnvironment(options.server);
    if (choice.conninfo.empty()) {
        return {ExitCode::kUsage, FormatText(SelectText(kTextServerNotNamed), kSystemConfPath)};
    }
    SyncTally tally;
    const LineResult r = SyncHistory(path, choice.conninfo, tally);
    output.Event(JsonObject()
                     .Add("event", "sync")
                     .Add("server", ShownServer(choice.conninfo))
                     .Add("sent", static_cast<int64_t>(tally.sent))
                     .Add("pending", static_cast<int64_t>(tally.pending)));
    const std::string counts =
        FormatText(SelectText(kTextServerSynced), static_cast<unsigned long long>(tally.sent),
                   static_cast<unsigned long long>(tally.pending));
    if (!r.Ok()) {
        CommandResult failed = ServerFailure(r, choice.conninfo);
        failed.text += "\n" + counts;
        return failed;
    }
    return {ExitCode::kSuccess, counts};
}

}  // namespace

CommandResult RunHistory(const CliOptions& options, Output& output) {
    HistoryQuery query{options.serialNumber, options.since,  options.limit,
                       options.outcome,      options.host,   {},
                       options.station,      options.pending};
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
    const std::string path = HistoryPathFromEnvironment(options.historyFile);
    if (options.sync) {
        return SyncRecords(options, query, path, output);
    }
    if (!options.server.empty()) {
        return ShowServerRecords(options, query, output);
    }
    // Reading never creates a history: a place with none is said as such.
    HistoryStore store;
    HistoryResult r = store.OpenForReading(path);
    if (r.missing) {
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextCliHistoryMissing), path.c_str())};
    }
    if (!r.Ok()) {
        return {ExitCode::kFileRefused,
                FormatText(SelectText(kTextHistoryUnreadable), r.error.c_str())};
    }
    if (!options.exportFile.empty()) {
        r = store.Export(options.exportFile);
        if (!r.Ok()) {
            return {ExitCode::kFileRefused,
                    FormatText(SelectText(kTextCliHistoryNotExported), r.error.c_str())};
        }
        return {ExitCode::kSuccess,
                FormatText(SelectText(kTextCliHistoryExported), options.exportFile.c_str())};
    }
    const RecordSource source{
        [&store](const HistoryQuery& q, const EachRecord& each) { return store.ForEach(q, each); },
        [&store](const HistoryQuery& q, HistoryStats& stats) {
            return ComputeHistoryStats(store, q, stats);
        }};
    return ShowRecords(options, query, source, output);
}
