// One request and its answer over the bridge, and the link's busy flag.
#pragma once

#include "report.h"
#include "result.h"

// True while an exchange runs.
bool LinkBusy();
// True when no exchange runs. The program has one thread, so a busy link
// here means the caller runs nested inside the running exchange, which can
// only go on once the caller has returned: it returns false at once rather
// than waiting for ever.
bool WaitLinkFree();

// Completes, logs and sends `report`, polls for the answer into the same
// buffer and checks it. 0 on success; see the result codes.
LinkResult ExchangeReport(LinkReport& report);
LinkResult SendReport(LinkReport& report);
LinkResult PollReport(LinkReport& report);
// The failure that the last exchange forgave (a firmware write that reached
// the bridge but got no sound answer), or 0 when it forgave nothing. A caller
// that must know whether its write was acknowledged looks here.
LinkResult LastForgivenResult();
// True when byte 1 of `answer` is a status; then `code` is 0, -254 or -253.
bool DecodeStatus(const LinkReport& answer, LinkResult& code);
