#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "base/program_file.h"
#include "station/child_process.h"

extern char** environ;

struct ChildProcess::System {
    pid_t pid = -1;
    FileDescriptor out;
    FileDescriptor err;
};

namespace {

// Reads what `fd` has now, closing it at its end.
template <typename Take>
void ReadFrom(FileDescriptor& fd, Take take) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (got <= 0) {
            fd.Close();
            return;
        }
        take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

bool MakePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd = FileDescriptor(fds[0]);
    writeEnd = FileDescriptor(fds[1]);
    // The parent waits on many children at once and never blocks on one.
    return ::fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK) == 0;
}

// A process group of its own, the stop signals at their defaults and none
// blocked, whatever the parent has set.
class SpawnAttributes {
  public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM}) {
            sigaddset(&defaults, signal);
        }
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* Get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

}  // namespace

ChildProcess::ChildProcess() : system_(std::make_unique<System>()) {}

ChildProcess::~ChildProcess() {
    StopAndDrain();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& words,
                         std::optional<HandedFd> handed, int errorFd) {
    // A new child in place of one that has ended.
    System& system = *system_;
    system.pid = -1;
    end_.reset();
    pendingOut_.clear();
    errorTail_.clear();
    FileDescriptor outWrite;
    FileDescriptor errWrite;
    if (!MakePipe(system.out, outWrite) || (errorFd < 0 && !MakePipe(system.err, errWrite))) {
        system.out.Close();
        return false;
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> pointers;
    for (std::string& word : argv) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorFd < 0 ? errWrite.Get() : errorFd,
                                     STDERR_FILENO);
    if (handed) {
        posix_spawn_file_actions_adddup2(&actions, handed->fd, handed->childFd);
    }
    const SpawnAttributes attributes;
    // The child starts with SIGPIPE ignored, as it is here for that moment:
    // should the parent end (a second Ctrl+C, a crash) before the child has
    // set its own signals, a write to the gone parent fails instead of
    // ending the child. From then on the child's own rule holds: a closed
    // pipe stops an update before its next chunk, and its record is written.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    const int failed = posix_spawn(&system.pid, program.c_str(), &actions, attributes.Get(),
                                   pointers.data(), environ);
    sigaction(SIGPIPE, &previous, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        system.pid = -1;
        system.out.Close();
        system.err.Close();
        return false;
    }
    return true;
}

bool ChildProcess::Running() const {
    return system_->pid > 0 && !end_;
}

std::vector<OutputWaitable> ChildProcess::OutputFds() const {
    std::vector<OutputWaitable> fds;
    for (const FileDescriptor* fd : {&system_->out, &system_->err}) {
        if (fd->IsOpen()) {
            fds.push_back(fd->Get());
        }
    }
    return fds;
}

bool ChildProcess::OutputEnded() const {
    return !system_->out.IsOpen() && !system_->err.IsOpen();
}

void ChildProcess::ReadOutput(std::vector<std::string>& lines) {
    if (system_->out.IsOpen()) {
        ReadFrom(system_->out, [&](std::string_view bytes) { TakeOutput(bytes, lines); });
        if (!system_->out.IsOpen()) {
            TakeLastLine(lines);
        }
    }
    if (system_->err.IsOpen()) {
        ReadFrom(system_->err, [this](std::string_view bytes) { TakeError(bytes); });
    }
}

ChildEnd ChildProcess::Wait() {
    const pid_t pid = system_->pid;
    if (end_ || pid <= 0) {
        return end_.value_or(ChildEnd{});
    }
    int status = 0;
    pid_t done = -1;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    ChildEnd end;
    if (done == pid && WIFEXITED(status)) {
        end.exited = true;
        end.exitCode = WEXITSTATUS(status);
    } else if (done == pid && WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    end_ = end;
    return end;
}

bool ChildProcess::AskToStop() const {
    // A child that has just ended needs no asking.
    return !Running() || ::kill(system_->pid, SIGINT) == 0 || errno == ESRCH;
}

void ChildProcess::Kill() const {
    if (Running()) {
        ::kill(system_->pid, SIGKILL);
    }
}

void WaitForOutput(const std::vector<OutputWaitable>& waitables, int timeoutMs) {
    std::vector<pollfd> fds;
    for (const OutputWaitable fd : waitables) {
        fds.push_back({static_cast<int>(fd), POLLIN, 0});
    }
    // A stop signal ends the wait early (EINTR), as it should.
    ::poll(fds.data(), fds.size(), timeoutMs);
}

void SetChildEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

FileDescriptor OpenChildLog(const std::string& path) {
    return FileDescriptor(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
}

std::string OwnProgramPath() {
    return OwnProgramFile();
}
