// printf-style formatting into a bounded text. The limit is the one the
// window's routines have always had (999 bytes); a longer text is cut at a
// UTF-8 character boundary (CutUtf8 in base/utf8.h), never in the middle of
// a character.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

inline constexpr std::size_t kMaxMessageBytes = 999;

// `format` must be a constant text of the program (a SelectText() result or a
// literal). Text from outside (paths, names) goes in as an argument only.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);
// `value` rounded to `decimals` digits after a point, whatever the locale
// ("83.3"; a minus sign before a negative value).
std::string FormatDecimal(double value, int decimals);
