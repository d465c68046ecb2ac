#include "station/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace {

// What is kept of a child's standard error: enough for the last few lines.
constexpr std::size_t kErrorTailBytes = 2048;
constexpr int kDrainPollMs = 100;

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

ChildProcess::~ChildProcess() {
    if (!Running()) {
        return;
    }
    // The parent is leaving early: the child stops as at Ctrl+C, before its
    // next chunk, and is not left behind. Its output is read to the end
    // meanwhile: a closed pipe would end it at its next line, mid-update.
    Signal(SIGINT);
    std::vector<std::string> ignored;
    while (!OutputEnded()) {
        std::vector<pollfd> fds;
        for (const int fd : OutputFds()) {
            fds.push_back({fd, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), kDrainPollMs);
        ReadOutput(ignored);
        ignored.clear();
    }
    Wait();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& words,
                         std::optional<HandedFd> handed, int errorFd) {
    // A new child in place of one that has ended.
    pid_ = -1;
    end_.reset();
    pendingOut_.clear();
    errorTail_.clear();
    FileDescriptor outWrite;
    FileDescriptor errWrite;
    if (!MakePipe(out_, outWrite) || (errorFd < 0 && !MakePipe(err_, errWrite))) {
        out_.Close();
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
    const int failed =
        posix_spawn(&pid_, program.c_str(), &actions, attributes.Get(), pointers.data(), environ);
    sigaction(SIGPIPE, &previous, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
        out_.Close();
        err_.Close();
        return false;
    }
    return true;
}

std::vector<int> ChildProcess::OutputFds() const {
    std::vector<int> fds;
    for (const FileDescriptor* fd : {&out_, &err_}) {
        if (fd->IsOpen()) {
            fds.push_back(fd->Get());
        }
    }
    return fds;
}

void ChildProcess::ReadFrom(FileDescriptor& fd, std::string& pending, bool lines,
                            std::vector<std::string>* out) {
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
        pending.append(buffer.data(), static_cast<std::size_t>(got));
        if (lines) {
            for (std::size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                out->push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        } else if (pending.size() > kErrorTailBytes) {
            pending.erase(0, pending.size() - kErrorTailBytes);
        }
    }
}

void ChildProcess::ReadOutput(std::vector<std::string>& lines) {
    if (out_.IsOpen()) {
        ReadFrom(out_, pendingOut_, true, &lines);
        if (!out_.IsOpen() && !pendingOut_.empty()) {
            // A last line without its line end.
            lines.push_back(pendingOut_);
            pendingOut_.clear();
        }
    }
    if (err_.IsOpen()) {
        ReadFrom(err_, errorTail_, false, nullptr);
    }
}

ChildEnd ChildProcess::Wait() {
    if (end_ || pid_ <= 0) {
        return end_.value_or(ChildEnd{});
    }
    int status = 0;
    pid_t done = -1;
    do {
        done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    ChildEnd end;
    if (done == pid_ && WIFEXITED(status)) {
        end.exited = true;
        end.exitCode = WEXITSTATUS(status);
    } else if (done == pid_ && WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    end_ = end;
    return end;
}

void ChildProcess::Signal(int signal) const {
    if (Running()) {
        ::kill(pid_, signal);
    }
}

std::string OwnProgramPath() {
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(path.data(), static_cast<std::size_t>(length));
}
