// The command line from its words to its exit code.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Where the command line reads and writes, and what it knows of them.
struct CliStreams {
    int inFd = 0;  // answers to questions
    std::ostream& out;
    std::ostream& err;
    bool inIsTerminal = false;
    bool errIsTerminal = false;
    // The language when --lang is not given.
    int32_t localeLanguage = 1;
    // The descriptor under `out`, watched for a reader that went away; -1:
    // none to watch.
    int outFd = -1;
};

// `words` without the program's name. Returns the exit code.
int RunCommandLine(const std::vector<std::string>& words, CliStreams streams);
