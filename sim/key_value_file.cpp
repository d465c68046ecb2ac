#include "sim/key_value_file.h"

#include <fstream>

namespace sim {

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<KeyValues> ReadKeyValueFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    KeyValues values;
    std::string line;
    while (std::getline(file, line)) {
        const std::string trimmed = Trim(line);
        const auto equals = trimmed.find('=');
        if (trimmed.empty() || trimmed[0] == '#' || equals == std::string::npos) {
            continue;
        }
        values[Trim(trimmed.substr(0, equals))] = Trim(trimmed.substr(equals + 1));
    }
    return values;
}

}  // namespace sim
