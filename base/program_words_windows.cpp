// windows.h first: the shell's header needs its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "base/program_words.h"
#include "base/wide_text.h"

std::vector<std::string> ProgramWords(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i) {
        words.push_back(WideToUtf8Text(wide[i]));
    }
    LocalFree(wide);
    return words;
}
