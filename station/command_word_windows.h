// A word of a Windows command line, quoted so that CommandLineToArgvW (and
// the C runtime of the program started) reads it back as it was.
#pragma once

#include <string>

std::wstring QuoteCommandWord(const std::wstring& word);
