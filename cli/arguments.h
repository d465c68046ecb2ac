// The command line's words: a command, its file, and the options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "texts/texts.h"

enum class Command { kNone, kList, kInfo, kUpdate, kReset, kWatch, kHistory };

struct CliOptions {
    Command command = Command::kNone;
    std::string commandWord;
    std::string file;    // update only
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

// The language of the messages when --lang is not given: Russian when the
// locale of the environment is Russian (LC_ALL, else LC_MESSAGES, else LANG).
int32_t LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
