// touchflash-cli: the command line's entry.
#include <sys/prctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/run.h"

int main(int argc, char** argv) {
    // The user's locale, as the window's Qt sets it: the HID library turns
    // the bridge's UTF-8 strings into wide text by it, and the "C" locale
    // knows no character beyond ASCII.
    std::setlocale(LC_ALL, "");
    // The least timer slack the kernel grants: the 20 ms pause before every
    // firmware write then ends within microseconds of its time.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> words(argv + 1, argv + argc);
    CliStreams streams{STDIN_FILENO, std::cout, std::cerr};
    streams.inIsTerminal = ::isatty(STDIN_FILENO) != 0;
    streams.errIsTerminal = ::isatty(STDERR_FILENO) != 0;
    streams.outFd = STDOUT_FILENO;
    streams.localeLanguage =
        LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return RunCommandLine(words, streams);
}
