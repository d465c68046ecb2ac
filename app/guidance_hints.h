// What the log tells a user whom the monitor cannot help: with no bridge for
// 3 s after the start or after the controller was lost, where to plug it and
// which udev rule gives access; with access denied, where that rule is.
#pragma once

#include <optional>
#include <string>

#include "link/result.h"
// Monitor ticks (200 ms each) without a bridge before the hint: 3 s.
inline constexpr int kTicksBeforeNoBridgeHint = 15;

class GuidanceHints {
  public:
    // One tick of the monitor: whether the controller is connected and how
    // its last poll ended. The hint to log now, in the current language, if
    // one is due; at most one until the controller is connected again.
    std::optional<std::string> AfterTick(bool connected, LinkResult lastPoll);

  private:
    int ticksWithoutBridge_ = 0;
    bool shown_ = false;
};
