// The words a program was started with, after its name, in UTF-8: what the
// window and the command line both read their options and files from.
#pragma once

#include <string>
#include <vector>

// POSIX: argv as it is. Windows hands argv in the system's code page, which
// cannot hold every file name: the words come from the wide command line.
std::vector<std::string> ProgramWords(int argc, char** argv);
