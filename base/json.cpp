#include "base/json.h"

#include <cstdio>

#include "base/text_format.h"
#include "base/utf8.h"

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            AppendUtf8(json, 0xFFFD);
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

JsonObject& JsonObject::Add(const char* key, const char* value) {
    return Add(key, std::string(value));
}

JsonObject& JsonObject::Add(const char* key, int64_t value) {
    Key(key);
    members_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::AddDecimal(const char* key, double value, int decimals) {
    Key(key);
    members_ += FormatDecimal(value, decimals);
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

JsonObject& JsonObject::AddJson(const char* key, const std::string& json) {
    Key(key);
    members_ += json;
    return *this;
}

JsonObject& JsonObject::Append(const JsonObject& other) {
    if (!other.members_.empty()) {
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
