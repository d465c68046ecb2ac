/*
 * Builds text from printf formats and from decimals. FormatText hands its arguments to
 * FormatTextV, which measures, writes and then cuts; FormatDecimal works on integers, so no locale
 * comes in.
 */
#include "base/text_format.h"

#include <cstdio>

#include "base/utf8.h"

std::string FormatTextV(const char* format, va_list args) {
    // Measuring uses up a va_list, and `args` is still needed for the writing.
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed <= 0) {
        return {};
    }
    // One byte more for the zero vsnprintf writes; the resize drops it.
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

std::string FormatDecimal(double value, int decimals) {
    const bool negative = value < 0;
    double scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // Rounds half away from zero: -83.25 with one decimal becomes 833, then "-83.3".
    const auto scaled = static_cast<unsigned long long>((negative ? -value : value) * scale + 0.5);
    const auto units = static_cast<unsigned long long>(scale);
    std::string text = (negative && scaled != 0 ? "-" : "") + std::to_string(scaled / units);
    if (decimals > 0) {
        std::string fraction = std::to_string(scaled % units);
        // Puts back lost zeros: 1.05 with two decimals leaves 5, written as "05".
        text +=
            '.' + std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
    }
    return text;
}
