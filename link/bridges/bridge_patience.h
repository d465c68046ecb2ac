// A program that finds its bridge held by another program of ours tries again
// for a while before it gives up: another program's listing, for one, holds
// each bridge for a moment only.
#pragma once

#include <cstdint>

#include "link/result.h"

// How long a command waits for a bridge that another program holds.
inline constexpr uint32_t kHeldBridgePatienceMs = 1000;

// OpenBridge(), tried again every 50 ms while another program holds the
// bridge, until `patienceMs` have passed on the link's clock. The time
// between two tries passes through the shell's waits (in a test, virtual
// time). Returns how the last try ended.
[[nodiscard]] LinkResult OpenBridgePatiently(uint32_t patienceMs);
