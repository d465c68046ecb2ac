// The date a history reading starts from, as a person writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (a space in
// place of the T, a final Z allowed), UTC, as the prefix the records' start
// times compare with; none when it is no such date.
std::optional<std::string> NormaliseHistoryDate(std::string_view text);
