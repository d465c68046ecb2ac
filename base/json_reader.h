// Reading back the command line's own JSON lines: a station reads what its
// child processes write (events, progress, the result).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsonValue {
    enum class Kind { kNull, kBool, kNumber, kString, kObject, kArray };

    Kind kind = Kind::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;
    // An object's members in their order: keys[i] names values[i]; an
    // array's items in values.
    std::vector<std::string> keys;
    std::vector<JsonValue> values;

    // The member `key` of an object, or nullptr.
    const JsonValue* Find(std::string_view key) const;
    // The member's string, or `fallback` when it is missing or no string.
    std::string TextOf(std::string_view key, const std::string& fallback = {}) const;
    // The member's number as an integer, or `fallback` when it is missing or no number.
    int64_t IntegerOf(std::string_view key, int64_t fallback = 0) const;
};

// One JSON value taking the whole of `text` (blanks around it allowed), or
// nothing when `text` is not JSON.
std::optional<JsonValue> ParseJson(std::string_view text);

// `value` written again as JSON on one line: members in their order, whole
// numbers as integers; what ParseJson reads back as the same value.
std::string JsonTextOf(const JsonValue& value);
