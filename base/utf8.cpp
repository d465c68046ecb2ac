/*
 * Encodes code points as UTF-8, checks sequences and cuts text between characters. WideToUtf8
 * joins surrogate pairs where needed and leaves the encoding to AppendUtf8, which replaces what is
 * no valid code point. Utf8SequenceLength and CutUtf8 work on bytes already encoded.
 */
#include "base/utf8.h"

void AppendUtf8(std::string& text, char32_t code) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        code = 0xFFFD;
    }
    // The lead byte tells the length and each further byte carries six bits: U+00E9 becomes C3 A9.
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string WideToUtf8(const wchar_t* text) {
    std::string utf8;
    if (text == nullptr) {
        return utf8;
    }
    for (; *text != 0; ++text) {
        auto code = static_cast<char32_t>(*text);
        // Where wchar_t is 16 bits (Windows) the text is UTF-16: a high
        // surrogate and the low one after it make one character.
        if constexpr (sizeof(wchar_t) == 2) {
            // Reading one unit ahead stays inside the text: at the last character it is the
            // closing zero, which is no low surrogate.
            const auto next = static_cast<char32_t>(text[1]);
            if (code >= 0xD800 && code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                ++text;
            }
        }
        AppendUtf8(utf8, code);
    }
    return utf8;
}

// `at` must be below text.size(), as the lead byte is read without a check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // C0 and C1 are left out because they could only begin overlong two-byte forms, so the
        // overlong test below needs just lengths 3 and 4.
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    // E0 80 80, for example, has the right byte pattern but decodes to 0, which belongs in one
    // byte.
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

std::string CutUtf8(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // text[end] is the first byte to go. Cutting 61 C3 A9 to 2 bytes finds A9 there, steps back to
    // C3 and keeps just 61.
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}
