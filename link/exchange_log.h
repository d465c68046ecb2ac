// The optional exchange log: one line per report in the activity log.
#pragma once

#include <cstdint>
#include <string>

#include "report.h"

inline constexpr char kDirectionSent = '>';
inline constexpr char kDirectionReceived = '<';

// Writes the line for `report` when the "Communication log" item is checked
// (command 1 and its data answers are never written).
void LogExchange(char direction, const LinkReport& report);
// The line itself, for `elapsedMs` since the log's first line.
std::string FormatExchangeLine(uint32_t elapsedMs, char direction, const LinkReport& report);
