// Runs the built touchflash-cli as its own process against the virtual
// controller: the library on LD_LIBRARY_PATH (set by CTest) answers its HID
// calls, configured by a file that TOUCHFLASH_SIM_CONFIG names.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/settings/temp_folder.h"

struct CliRun {
    int exitCode = -1;  // -1: ended by a signal or not ended
    std::string out;
    std::string err;
};

struct CliLaunch {
    std::vector<std::string> args;
    // Added to the environment, "NAME=value", in place of the test's own
    // variable of that name; the locale variables of the test's own
    // environment are removed first.
    std::vector<std::string> env;
};

// Runs to the end (at most a minute) with standard output and error captured;
// standard input is empty (not a terminal).
CliRun RunCli(const CliLaunch& launch);

// Runs to the end as RunCli does, with standard output a pipe whose reading
// end is closed before the program starts.
CliRun RunCliIntoClosedPipe(const CliLaunch& launch);

// Where a CliProcess's standard output goes.
enum class CliOutput {
    kPipe,      // a pipe; standard error into a file
    kTerminal,  // a pseudo-terminal, standard error too
};

// A running touchflash-cli whose standard output is read line by line.
class CliProcess {
  public:
    explicit CliProcess(const CliLaunch& launch, CliOutput output = CliOutput::kPipe);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // The next line of standard output (without the terminal's carriage
    // return); false at its end or after `timeout`.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);
    void Signal(int signal);
    pid_t Pid() const { return pid_; }
    // Closes the reading end of the pipe, or the terminal's side of the
    // pseudo-terminal (it hangs up): the program's writes there fail.
    void CloseOutput();
    // Standard error as written so far (with the output on a pipe).
    std::string ErrorSoFar() const;
    // Waits for the end (at most a minute); the run with everything not read yet.
    CliRun Wait();

  private:
    TempFolder folder_;
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string errPath_;
    std::string pending_;
    std::string readOut_;
    bool ended_ = false;
    int status_ = 0;
};

// Stands in `answers` for Ctrl+C: the program gets SIGINT instead of an answer.
inline constexpr const char* kCtrlC = "<Ctrl+C>";

// Runs on a pseudo-terminal (standard input, output and error); each time
// the output shows "[y/N]", the next of `answers` is typed.
CliRun RunCliOnTerminal(const CliLaunch& launch, const std::vector<std::string>& answers);

// True when these tests run against the Windows build's touchflash-cli.exe
// under wine (./scripts/test --windows sets TOUCHFLASH_WINDOWS_CLI).
inline bool AgainstWindowsProgram() {
    const char* program = std::getenv("TOUCHFLASH_WINDOWS_CLI");
    return program != nullptr && program[0] != '\0';
}

// A case whose subject differs by system, or that wine's program cannot
// show a Linux test, is skipped there with its reason (ctest lists it).
#define SKIP_AGAINST_WINDOWS_PROGRAM(why) \
    if (AgainstWindowsProgram())          \
    GTEST_SKIP() << "Windows program under wine: " << (why)
