/*
 * Checks a date typed by a person and brings it to the form of the records' time stamps. The
 * length decides how many fields are expected, then each field and the separator after it are
 * checked against a table.
 */
#include "history/history_date.h"

#include <array>

namespace {

struct Field {
    std::size_t at;
    std::size_t length;
    int lowest;
    int highest;
};

// Positions in "YYYY-MM-DDTHH:MM:SS" and the values each field may take.
constexpr std::array<Field, 6> kFields = {{
    {0, 4, 1970, 9999},
    {5, 2, 1, 12},
    {8, 2, 1, 31},
    {11, 2, 0, 23},
    {14, 2, 0, 59},
    {17, 2, 0, 60},
}};
// Entry i is the character that follows field i; the sixth field has none.
constexpr std::string_view kSeparators = "--T::";

// Reads the text without checking its length, so the caller must know that the field lies inside
// it.
bool FieldFits(std::string_view text, const Field& field) {
    int value = 0;
    for (std::size_t i = field.at; i < field.at + field.length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value >= field.lowest && value <= field.highest;
}

}  // namespace

std::optional<std::string> NormaliseHistoryDate(std::string_view text) {
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        text.remove_suffix(1);
    }
    // A date, a date with the minute, or with the second.
    std::size_t fields = 0;
    if (text.size() == 10) {
        fields = 3;
    } else if (text.size() == 16) {
        fields = 5;
    } else if (text.size() == 19) {
        fields = 6;
    } else {
        return std::nullopt;
    }
    // "2026-12-16 17:45" has 16 characters, so five fields are checked and the result is
    // "2026-12-16T17:45".
    std::string normal(text);
    if (normal.size() > 10 && normal[10] == ' ') {
        normal[10] = 'T';
    }
    for (std::size_t i = 0; i < fields; ++i) {
        if (!FieldFits(normal, kFields[i])) {
            return std::nullopt;
        }
        if (i + 1 < fields && normal[kFields[i].at + kFields[i].length] != kSeparators[i]) {
            return std::nullopt;
        }
    }
    return normal;
}
