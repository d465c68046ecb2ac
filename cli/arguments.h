// The command line's words: a command, its file, and the options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "texts/language.h"
#include "texts/texts.h"

enum class Command { kNone, kList, kInfo, kUpdate, kReset, kWatch, kHistory, kStation };

struct CliOptions {
    Command command = Command::kNone;
    std::string commandWord;
    std::string file;  // update and station
    // The bridge: by its path or USB serial number (`device`), or by its
    // controller's serial number (`serialNumber`); neither: the one plugged.
    std::string device;
    bool yes = false;
    // update, station: the same version, an older one, without a question
    // (--yes, update only: both).
    bool allowReinstall = false;
    bool allowOlder = false;
    // update: every check of the file against the controller, nothing written.
    bool check = false;
    // info, update, reset: wait for the controller first; no seconds: until Ctrl+C.
    bool wait = false;
    std::optional<uint32_t> waitSeconds;
    bool json = false;
    bool log = false;
    bool help = false;
    bool version = false;
    std::optional<int32_t> language;  // from --lang
    // The update history: its file (update, history; empty: the usual place)
    // and, for history, which records and how.
    std::string historyFile;
    bool csv = false;
    // history: the records of this controller; info, update, reset, watch:
    // the bridge whose controller reports it.
    std::optional<uint32_t> serialNumber;
    std::string since;  // normalised
    std::optional<uint32_t> limit;
    // The station: how many controllers it takes (none: until a stop).
    std::optional<uint32_t> count;
};

// What is wrong with the words, as a text with up to two arguments; shown in
// the language of the run once that is known.
struct UsageError {
    LocalizedText text;
    std::string first;
    std::string second;
};

struct ParsedArguments {
    CliOptions options;
    std::optional<UsageError> error;
};

// `words` without the program's name.
ParsedArguments ParseArguments(const std::vector<std::string>& words);
