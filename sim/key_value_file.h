// The virtual controller's files of "key = value" lines: its configuration,
// its state files and its plug file.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace sim {

using KeyValues = std::map<std::string, std::string>;

// Keys and values with the white space around them removed; blank lines,
// lines starting with '#' and lines without '=' are skipped; a key given
// twice keeps its last value. Nothing when the file cannot be read.
std::optional<KeyValues> ReadKeyValueFile(const std::string& path);

}  // namespace sim
