// The window program's own command line: `touchflash [FILE.LDR]`, the
// file's expected SHA-256, --help and --version. Read before the application object exists, so
// help, version and usage errors never need a display.
#pragma once

#include <string>
#include <vector>

struct WindowArguments {
    bool help = false;
    bool version = false;
    // An option the program does not know, or a second file: usage error.
    bool unknown = false;
    // The firmware file to update with once the controller is announced.
    std::string file;
    // --expect-sha256 HEX: the given file is refused unless it has this
    // SHA-256 (64 lower-case hex digits); empty: any.
    std::string expectSha256;
};

// `words` without the program's name. Qt's own options (those the
// application object takes, such as -platform) are left for it.
WindowArguments ParseWindowArguments(const std::vector<std::string>& words);

// What the program prints and how it ends when the arguments say so before
// any window: exit code, or -1 to go on with the window.
int AnswerWithoutWindow(const WindowArguments& arguments);
