// The outbox: every record is written to the local history first, then sent
// to the line's server; the history knows which were sent. What a front end
// shows of it ("sent / pending").
#pragma once

#include <string>

#include "history/history_store.h"

// The tally of the history at `historyPath`, read without creating it (a
// missing history: nothing sent, nothing pending).
HistoryResult CountPending(const std::string& historyPath, OutboxTally& tally);
