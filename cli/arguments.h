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
    std::string file;    // update and station
    std::string device;  // path or serial number; empty: the first bridge found
    bool yes = false;
    bool json = false;
    bool log = false;
    bool help = false;
    bool version = false;
    std::optional<int32_t> language;  // from --lang
    // The update history: its file (update, history; empty: the usual place)
    // and, for history, which records and how.
    std::string historyFile;
    bool csv = false;
    std::optional<uint32_t> serialNumber;
    std::string since;  // normalised
    std::optional<uint32_t> limit;
    // The station: how many controllers it takes (none: until a stop), and
    // which versions it writes beyond a newer one.
    std::optional<uint32_t> count;
    bool allowReinstall = false;
    bool allowOlder = false;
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
