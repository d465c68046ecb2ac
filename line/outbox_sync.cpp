#include "line/outbox_sync.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Records a batch sends in one transaction and marks sent in another.
constexpr uint32_t kBatchRecords = 1000;

LineResult FromHistory(const HistoryResult& r) {
    return {r.error, false, false, !r.Ok()};
}

}  // namespace

LineResult SyncOutbox(HistoryStore& store, LineServer& server, SyncTally& tally) {
    tally = {};
    std::vector<UpdateRecord> batch;
    for (;;) {
        if (HistoryResult r = store.ReadPending(kBatchRecords, batch); !r.Ok()) {
            return FromHistory(r);
        }
        if (batch.empty()) {
            break;
        }
        if (LineResult r = server.Send(batch); !r.Ok()) {
            OutboxTally left;
            store.CountOutbox(left);
            tally.pending = left.pending;
            return r;
        }
        // Committed on the server: a failure from here on sends them again,
        // which stores nothing twice.
        if (HistoryResult r = store.MarkSent(batch); !r.Ok()) {
            return FromHistory(r);
        }
        tally.sent += batch.size();
        if (batch.size() < kBatchRecords) {
            break;
        }
    }
    OutboxTally left;
    if (HistoryResult r = store.CountOutbox(left); !r.Ok()) {
        return FromHistory(r);
    }
    tally.pending = left.pending;
    return {};
}

LineResult SyncHistory(const std::string& historyPath, const std::string& conninfo,
                       SyncTally& tally) {
    tally = {};
    std::error_code error;
    if (!std::filesystem::exists(historyPath, error)) {
        // Nothing to send, and no history made for it: whether the server
        // answers is all there is to tell.
        LineServer server;
        return server.Connect(conninfo);
    }
    HistoryStore store;
    if (HistoryResult r = store.Open(historyPath); !r.Ok()) {
        return FromHistory(r);
    }
    LineServer server;
    if (LineResult r = server.Connect(conninfo); !r.Ok()) {
        OutboxTally left;
        store.CountOutbox(left);
        tally.pending = left.pending;
        return r;
    }
    return SyncOutbox(store, server, tally);
}

LineResult SendOwnRecord(const std::string& historyPath, const std::string& conninfo,
                         const UpdateRecord& record) {
    LineServer server;
    if (LineResult r = server.Connect(conninfo); !r.Ok()) {
        return r;
    }
    if (LineResult r = server.Send({&record, 1}); !r.Ok()) {
        return r;
    }
    HistoryStore store;
    if (HistoryResult r = store.Open(historyPath); !r.Ok()) {
        return FromHistory(r);
    }
    return FromHistory(store.MarkSent({&record, 1}));
}
