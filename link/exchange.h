// One request and its answer over the bridge, and the link's busy flag.
#pragma once

#include "link/report.h"
#include "link/result.h"

// True while an exchange runs.
bool LinkBusy();
// True when no exchange runs. The program has one thread, so a busy link
// here means the caller runs nested inside the running exchange, which can
// only go on once the caller has returned: it returns false at once rather
// than waiting for ever.
[[nodiscard]] bool WaitLinkFree();

// What the caller knows of an exchange: a firmware write waits out the
// controller's pause after the previous exchange, is held back by a stop,
// and what goes wrong after its delivery is forgiven. Which command writes
// firmware is the device layer's knowledge; the link only carries it out.
enum class ExchangeKind { kCommand, kFirmwareWrite };

// What one exchange came to. A firmware write that reached the bridge but got
// no sound answer is forgiven: `result` is then kOk, the answer reads as a
// success status, and `forgiven` keeps the failure.
struct ExchangeResult {
    LinkResult result = LinkResult::kOk;
    LinkResult forgiven = LinkResult::kOk;
};

// Completes, logs and sends `report`, then polls for the answer into the same
// buffer without pause until it comes or 1000 ms have passed, and checks it.
// A firmware write first waits out the controller's 20 ms pause after the
// end of the previous exchange, of any kind, and is held back whole when a
// stop has been requested (kStopped). No retry; a transfer failure closes
// the bridge. Returns kCommError at once when nested inside a running
// exchange.
[[nodiscard]] ExchangeResult ExchangeReport(LinkReport& report,
                                            ExchangeKind kind = ExchangeKind::kCommand);
// One send of `report`, the bridge opened first if needed; closes it on failure.
[[nodiscard]] LinkResult SendReport(LinkReport& report);
// One poll into `report` (its report ID byte says which); the report is
// replaced only by a whole answer. Closes the bridge on failure.
[[nodiscard]] LinkResult PollReport(LinkReport& report);
// True when byte 1 of `answer` is a status; then `code` is kOk,
// kBadParameters or kFailedResult.
[[nodiscard]] bool DecodeStatus(const LinkReport& answer, LinkResult& code);
