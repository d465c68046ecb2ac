// One child process of the command line: the program started again with
// other words, its standard output read line by line and the end of its
// standard error kept, in a process group of its own so that the terminal's
// Ctrl+C reaches the parent alone (the parent passes a stop on, once).
// The system's part lives in child_process_posix.cpp (posix_spawn, pipes,
// poll) and child_process_windows.cpp (CreateProcessW, anonymous pipes read
// by a thread each, an event the wait looks at); the rest is shared.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.h"

// How a child ended.
struct ChildEnd {
    bool exited = false;  // else ended by `signal`
    int exitCode = 0;
    int signal = 0;
};

// A descriptor of the parent the child gets open as `childFd` (POSIX); on
// Windows the descriptor's handle is inherited under its own value.
struct HandedFd {
    int fd = -1;
    int childFd = -1;
};

// What a wait for children's output looks at: a descriptor to poll (POSIX),
// an event's handle (Windows).
using OutputWaitable = std::intptr_t;

class ChildProcess {
  public:
    ChildProcess();
    // A child still running is asked to stop and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `words` (without the program's name), standard
    // input empty; false when it cannot be started. A child that ran before
    // must have ended and been waited for. `handed`: a descriptor it
    // inherits, the only one besides its standard streams. `errorFd`: where
    // its standard error goes instead of back here (-1: here).
    bool Start(const std::string& program, const std::vector<std::string>& words,
               std::optional<HandedFd> handed = std::nullopt, int errorFd = -1);
    bool Running() const;

    // What to wait on (nothing once both outputs have ended).
    std::vector<OutputWaitable> OutputFds() const;
    // Reads what has come; each whole line of standard output goes to `lines`.
    void ReadOutput(std::vector<std::string>& lines);
    // Both outputs ended: the child has ended or is about to.
    bool OutputEnded() const;
    // Waits for the end once the outputs ended (a child closes them as it ends).
    ChildEnd Wait();
    // Asks the child to stop as at Ctrl+C (POSIX: SIGINT; Windows: the
    // console's Ctrl+Break to its own process group); false when it could
    // not be asked (Windows without a console).
    bool AskToStop() const;
    // Ends the child at once (POSIX: SIGKILL; Windows: TerminateProcess).
    void Kill() const;
    // The last lines the child wrote to standard error.
    const std::string& ErrorTail() const { return errorTail_; }

  private:
    // The system's part: its process and its pipes.
    struct System;
    // Adds `bytes` of standard output (whole lines to `lines`) or of
    // standard error (its tail kept).
    void TakeOutput(std::string_view bytes, std::vector<std::string>& lines);
    void TakeError(std::string_view bytes);
    // A last line without its line end, once standard output has ended.
    void TakeLastLine(std::vector<std::string>& lines);
    // A child still running: asked to stop, its output read to the end, waited for.
    void StopAndDrain();

    std::unique_ptr<System> system_;
    std::string pendingOut_;
    std::string errorTail_;
    std::optional<ChildEnd> end_;
};

// Waits up to `timeoutMs` for output of any of `waitables` (a stop ends the
// wait early where the system says so).
void WaitForOutput(const std::vector<OutputWaitable>& waitables, int timeoutMs);

// `name`=`value` in the environment of every child started from now on.
void SetChildEnvironment(const std::string& name, const std::string& value);

// The file a unit's child writes its standard error into: created anew,
// appended to, not inherited unless handed on; not open on failure.
FileDescriptor OpenChildLog(const std::string& path);

// The running program's own file, to start it again; empty when it cannot
// be told.
std::string OwnProgramPath();
