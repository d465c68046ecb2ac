/*
 * Formats in two passes: the first only measures, the second writes into a string of that size,
 * which is then cut to the message limit.
 */
#include "base/text_format.h"

#include <cstdio>

#include "base/utf8.h"

std::string FormatTextV(const char* format, va_list args) {
    va_list measure;
    // A va_list can be walked only once, so measuring uses a copy and leaves `args` for the
    // writing.
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative count is a formatting error; it gives an empty text, as does an empty result.
    if (needed <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(needed));
    return CutUtf8(std::move(text), kMaxMessageBytes);
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}
