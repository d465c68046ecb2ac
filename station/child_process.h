// One child process of the command line: the program started again with
// other words, its standard output read line by line and the end of its
// standard error kept, in a process group of its own so that the terminal's
// Ctrl+C reaches the parent alone (the parent passes a stop on, once).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/file_descriptor.h"

// How a child ended.
struct ChildEnd {
    bool exited = false;  // else ended by `signal`
    int exitCode = 0;
    int signal = 0;
};

// A descriptor of the parent the child gets open as `childFd`.
struct HandedFd {
    int fd = -1;
    int childFd = -1;
};

class ChildProcess {
  public:
    ChildProcess() = default;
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
    bool Running() const { return pid_ > 0 && !end_; }

    // The descriptors to wait on (none once both outputs have ended).
    std::vector<int> OutputFds() const;
    // Reads what has come; each whole line of standard output goes to `lines`.
    void ReadOutput(std::vector<std::string>& lines);
    // Both outputs ended: the child has ended or is about to.
    bool OutputEnded() const { return !out_.IsOpen() && !err_.IsOpen(); }
    // Waits for the end once the outputs ended (a child closes them as it ends).
    ChildEnd Wait();
    void Signal(int signal) const;
    // The last lines the child wrote to standard error.
    const std::string& ErrorTail() const { return errorTail_; }

  private:
    void ReadFrom(FileDescriptor& fd, std::string& pending, bool lines,
                  std::vector<std::string>* out);

    pid_t pid_ = -1;
    FileDescriptor out_;
    FileDescriptor err_;
    std::string pendingOut_;
    std::string errorTail_;
    std::optional<ChildEnd> end_;
};

// The running program's own file (/proc/self/exe), to start it again; empty
// when it cannot be told.
std::string OwnProgramPath();
