/*
 * Builds JSON text by appending to one string. Each JsonObject method that adds a member first has
 * Key write the separating comma and the name, then appends the value, so members_ stays a
 * comma-joined list that Append can splice into another object. Strings pass through JsonString,
 * which escapes them and replaces malformed UTF-8.
 */
#include "cli/json.h"

#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at `text[i]`, or 0.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms, so
        // two-byte sequences need no later check.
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
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            // Only the one bad byte is replaced, by U+FFFD, and reading resumes at the next, so a
            // valid character after a broken sequence survives.
            json += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (length > 1) {
            json.append(text, i, length);
        } else if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\r') {
            json += "\\r";
        } else if (c == '\t') {
            json += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            json += escaped;
        } else {
            json += c;
        }
        i += length;
    }
    json += '"';
    return json;
}

// Must come right before a value is appended. Names are not checked for duplicates.
void JsonObject::Key(const char* key) {
    if (!members_.empty()) {
        members_ += ',';
    }
    members_ += JsonString(key);
    members_ += ':';
}

JsonObject& JsonObject::Add(const char* key, const std::string& value) {
    Key(key);
    members_ += JsonString(value);
    return *this;
}

// Without this overload a string literal would convert to bool and be written as true. The value
// must not be null.
JsonObject& JsonObject::Add(const char* key, const char* value) {
    return Add(key, std::string(value));
}

JsonObject& JsonObject::Add(const char* key, int64_t value) {
    Key(key);
    members_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Add(const char* key, bool value) {
    Key(key);
    members_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Add(const char* key, const JsonObject& value) {
    Key(key);
    members_ += value.Text();
    return *this;
}

JsonObject& JsonObject::Add(const char* key, const std::vector<JsonObject>& values) {
    Key(key);
    members_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        members_ += i == 0 ? "" : ",";
        members_ += values[i].Text();
    }
    members_ += ']';
    return *this;
}

JsonObject& JsonObject::Append(const JsonObject& other) {
    if (!other.members_.empty()) {
        // The comma is written only when both sides have members, so appending to or from an empty
        // object leaves no stray one.
        members_ += members_.empty() ? "" : ",";
        members_ += other.members_;
    }
    return *this;
}

JsonObject& JsonObject::AddNull(const char* key) {
    Key(key);
    members_ += "null";
    return *this;
}
