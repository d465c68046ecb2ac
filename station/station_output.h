// Where a station's words go. The station says each unit's end both as a
// line and as a JSON object; its front end shows the one its mode shows (the
// command line: the line as text, the object with --json).
#pragma once

#include <string>

#include "base/json.h"

class StationOutput {
  public:
    virtual ~StationOutput() = default;
    // A line on standard output as text.
    virtual void Line(const std::string& text) = 0;
    // An event of the JSON stream.
    virtual void Event(const JsonObject& event) = 0;
    // A warning that must not go unseen, whatever the mode.
    virtual void Warning(const std::string& text) = 0;
};
