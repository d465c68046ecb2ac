// touchflash-cli: the command line's entry.
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "base/program_words.h"
#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/run.h"

namespace {

// The standard streams' descriptors, the same on both systems.
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

}  // namespace

int main(int argc, char** argv) {
    // The user's locale, as the window's Qt sets it: the HID library turns
    // the bridge's UTF-8 strings into wide text by it, and the "C" locale
    // knows no character beyond ASCII.
    std::setlocale(LC_ALL, "");
    PrepareConsole();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> words = ProgramWords(argc, argv);
    CliStreams streams{kStandardInput, std::cout, std::cerr};
    streams.inIsTerminal = IsTerminal(kStandardInput);
    streams.errIsTerminal = IsTerminal(kStandardError);
    streams.outFd = kStandardOutput;
    streams.localeLanguage =
        LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return RunCommandLine(words, streams);
}
