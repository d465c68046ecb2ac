/*
 * Copies argv without its first entry, so argc must be at least 1.
 */
#include "base/program_words.h"

std::vector<std::string> ProgramWords(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}
