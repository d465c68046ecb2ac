// Store and forward: what the local history holds and the line's server
// does not yet, sent; a record is marked sent only once the server has
// committed it, so a send cut off in the middle is sent again (and stored
// once, by its UUID).
#pragma once

#include <cstdint>
#include <string>

#include "history/history_store.h"
#include "line/line_server.h"

struct SyncTally {
    uint64_t sent = 0;     // by this sync
    uint64_t pending = 0;  // still pending after it
};

// Sends every pending record of the open history `store` to the connected
// `server`, a batch at a time; on a failure what was sent stays sent.
LineResult SyncOutbox(HistoryStore& store, LineServer& server, SyncTally& tally);
// Opens the history at `historyPath` and connects to `conninfo` first; a
// missing history is not made, the server only reached.
LineResult SyncHistory(const std::string& historyPath, const std::string& conninfo,
                       SyncTally& tally);
// The one record `record` of the history at `historyPath` (an update's own),
// sent and marked sent.
LineResult SendOwnRecord(const std::string& historyPath, const std::string& conninfo,
                         const UpdateRecord& record);
