// UTF-8, the program's one encoding of text: every encoding of a code point,
// every check of a sequence and every cut at a character boundary is here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the UTF-8 form of the Unicode code point `code` (U+FFFD for a
// surrogate or a value past Unicode).
void AppendUtf8(std::string& text, char32_t code);

// A wide text (the HID library's strings) as UTF-8, each unit a code point;
// empty for nullptr.
std::string WideToUtf8(const wchar_t* text);

// Length of the well-formed UTF-8 sequence at `text[at]` (1 for ASCII), or 0
// where none starts: a stray or missing continuation byte, an overlong form,
// a surrogate, a value past Unicode, or a sequence cut by the end.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// Cuts `text` to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string text, std::size_t maxBytes);
