/*
 * Opens the history just for one count; a missing one succeeds with the zeroed tally.
 */
#include "history/history_outbox.h"

HistoryResult CountPending(const std::string& historyPath, OutboxTally& tally) {
    tally = {};
    HistoryStore store;
    if (HistoryResult opened = store.OpenForReading(historyPath); !opened.Ok()) {
        return opened.missing ? HistoryResult{} : opened;
    }
    return store.CountOutbox(tally);
}
