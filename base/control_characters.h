// Text from outside the program (file names, a bridge's USB strings, a
// controller's name, history records) shown on a terminal: a control
// character in it would be obeyed there (a title set, the screen cleared),
// so text output shows each as '?'. JSON escapes them instead.
#pragma once

#include <string>
#include <string_view>

// `text` with every C0 control character, DEL and C1 control (U+0080 to
// U+009F, as UTF-8) replaced by '?'; line feeds are kept when `keepLineFeeds`
// (the program's own texts break their lines so).
std::string ReplaceControlCharacters(std::string_view text, bool keepLineFeeds);
