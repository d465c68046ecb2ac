// One JSON object on one line, as the command line writes its events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 stand
// as U+FFFD, so that every line parses whatever a path or a name holds.
std::string JsonString(const std::string& text);

class JsonObject {
  public:
    JsonObject& Add(const char* key, const std::string& value);
    JsonObject& Add(const char* key, const char* value);
    JsonObject& Add(const char* key, int64_t value);
    JsonObject& Add(const char* key, bool value);
    JsonObject& AddNull(const char* key);
    // A number with `decimals` digits after the point (whatever the locale).
    JsonObject& AddDecimal(const char* key, double value, int decimals);
    JsonObject& Add(const char* key, const JsonObject& value);
    JsonObject& Add(const char* key, const std::vector<JsonObject>& values);
    // A value already written as JSON (JsonTextOf, base/json_reader.h).
    JsonObject& AddJson(const char* key, const std::string& json);
    // `other`'s members after this one's.
    JsonObject& Append(const JsonObject& other);
    bool Empty() const { return members_.empty(); }
    // The object, without a line end.
    std::string Text() const { return "{" + members_ + "}"; }

  private:
    void Key(const char* key);
    std::string members_;
};
