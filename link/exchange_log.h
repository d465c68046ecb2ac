// The optional exchange log: one line per report in the activity log.
#pragma once

#include <cstdint>
#include <string>

#include "link/report.h"

inline constexpr char kDirectionSent = '>';
inline constexpr char kDirectionReceived = '<';
inline constexpr char kDirectionFailed = '!';

// Writes the line for `report` when the "Communication log" item is checked
// (command 1 and its data answers are never written).
void LogExchange(char direction, const LinkReport& report);
// The line itself, for `elapsedMs` since the log's first line.
std::string FormatExchangeLine(uint32_t elapsedMs, char direction, const LinkReport& report);

// Writes hidapi's own text of a failed transfer when the "Communication log"
// item is checked; nothing when the text is empty.
void LogHidError(const std::string& text);
// That line, for `elapsedMs` since the log's first line.
std::string FormatHidErrorLine(uint32_t elapsedMs, const std::string& text);
