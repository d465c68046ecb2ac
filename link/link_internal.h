// Resets of the link's program-wide values, one per file that owns them.
// Only ResetLinkState() calls these.
#pragma once

void ResetExchangeState();
void ResetExchangeLogEpoch();
