/*
 * Starts touchflash-cli with chosen arguments, environment and standard descriptors, and collects
 * its exit code and output. Each launch goes through Spawn, and each awaited end through
 * WaitForExit, which kills a program that outlives the limit. The one-shot runners do both in one
 * call. A CliProcess instead holds a running program: its output moves from the descriptor through
 * pending_ to readOut_, so that Wait can still return the whole of it. Descriptors opened here are
 * close-on-exec, so the program gets just the three that Spawn duplicates.
 */
#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/wait_until.h"

extern char** environ;

namespace {

// Bounds WaitForExit and, separately, the reading loop of RunCliOnTerminal, so a hanging terminal
// run can last about twice this long before it is killed.
constexpr auto kRunLimit = std::chrono::seconds(60);

// True when `extra` sets the variable of `entry` ("NAME=value").
bool SetAnew(const std::string& entry, const std::vector<std::string>& extra) {
    // The '=' stays in the name, so setting "LANG=ru" does not count as setting "LANGUAGE=en".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    return std::any_of(extra.begin(), extra.end(),
                       [&name](const std::string& set) { return set.rfind(name, 0) == 0; });
}

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // "LC_" has no '=' because it stands for the whole family, LC_ALL and LC_MESSAGES among
        // them. Without this the machine's locale would decide the language of the output.
        const bool locale = text.rfind("LANG=", 0) == 0 || text.rfind("LC_", 0) == 0 ||
                            text.rfind("LANGUAGE=", 0) == 0;
        if (!locale && text.rfind("TOUCHFLASH_SIM_CONFIG=", 0) != 0 && !SetAnew(text, extra)) {
            env.push_back(text);
        }
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into the strings themselves, so `texts` must outlive them and stay unchanged
// until the spawn is done. The closing null ends the array, as posix_spawn requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Spawns the program with the three standard descriptors given.
pid_t Spawn(const CliLaunch& launch, int in, int out, int err) {
    std::vector<std::string> argv{TOUCHFLASH_CLI};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> env = Environment(launch.env);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor made by dup2 does not inherit close-on-exec, so the three copies survive the
    // exec while the originals close.
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, TOUCHFLASH_CLI, &actions, nullptr, argvPointers.data(),
                                   envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " TOUCHFLASH_CLI);
    }
    return pid;
}

// The exit code, or -1 when the process did not end within the limit (it is killed).
int WaitForExit(pid_t pid, int& status) {
    // With WNOHANG, waitpid returns 0 while the program runs and its pid once it has ended; that
    // last call also fills `status` and reaps the process.
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kRunLimit)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    // Death by a signal gives -1, so a code such as 141 is one the program itself exited with.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CliRun RunCli(const CliLaunch& launch) {
    // Into files, not pipes: output that nobody reads meanwhile never stalls
    // the program.
    const TempFolder folder;
    const std::string outPath = folder.File("out");
    const std::string errPath = folder.File("err");
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = Spawn(launch, in, out, err);
    close(in);
    close(out);
    close(err);
    CliRun run;
    int status = 0;
    run.exitCode = WaitForExit(pid, status);
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

CliRun RunCliIntoClosedPipe(const CliLaunch& launch) {
    const TempFolder folder;
    const std::string errPath = folder.File("err");
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
    // Closed before the spawn, so even the program's first write finds no reader, whatever the
    // timing.
    close(pipeFds[0]);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = Spawn(launch, in, pipeFds[1], err);
    close(in);
    close(err);
    close(pipeFds[1]);
    CliRun run;
    int status = 0;
    run.exitCode = WaitForExit(pid, status);
    run.err = ReadBytes(errPath);
    return run;
}

CliProcess::CliProcess(const CliLaunch& launch, CliOutput output, int columns) {
    // The end the program writes to, and the one read here.
    int writeFd = -1;
    int readFd = -1;
    if (output == CliOutput::kTerminal) {
        winsize size{};
        size.ws_row = 50;
        size.ws_col = static_cast<unsigned short>(columns);
        if (openpty(&readFd, &writeFd, nullptr, nullptr, columns > 0 ? &size : nullptr) != 0) {
            throw std::runtime_error("cannot open a pseudo-terminal");
        }
        // openpty cannot set this flag itself. A copy of either end left open in the program would
        // keep the terminal from hanging up.
        fcntl(readFd, F_SETFD, FD_CLOEXEC);
        fcntl(writeFd, F_SETFD, FD_CLOEXEC);
    } else {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot create a pipe");
        }
        readFd = pipeFds[0];
        writeFd = pipeFds[1];
    }
    errPath_ = folder_.File("err");
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int err = output == CliOutput::kTerminal
                        ? writeFd
                        : open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = Spawn(launch, in, writeFd, err);
    close(in);
    if (err != writeFd) {
        close(err);
    }
    // The program must hold the last writing end: with this copy open, reads here would never see
    // the end of the output.
    close(writeFd);
    outFd_ = readFd;
}

// Ends a program that was not waited for, as when a failed ASSERT leaves the test early. After
// Wait the pid is reaped and may belong to another process, so ended_ prevents the kill.
CliProcess::~CliProcess() {
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (outFd_ >= 0) {
        close(outFd_);
    }
}

// Buffered lines are served before the deadline is checked, so a zero timeout still yields them.
// On a timeout an unfinished line stays in pending_ for a later call; a last line without a line
// break is not returned here but appears in Wait's output.
bool CliProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            if (line.ends_with('\r')) {
                line.pop_back();
            }
            readOut_ += pending_.substr(0, end + 1);
            pending_.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd fd{outFd_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            // A timeout and an interrupted poll both come here; the deadline check above tells
            // them apart.
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(outFd_, buffer, sizeof buffer);
        // On Linux a pseudo-terminal reports its end as a read error rather than 0 bytes, so both
        // count as the end.
        if (got <= 0) {
            return false;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

// Returns whatever bytes are at hand, not whole lines and with carriage returns kept. An empty
// result means a timeout, the end or a closed output alike.
std::string CliProcess::ReadOutput(std::chrono::milliseconds timeout) {
    if (!pending_.empty()) {
        // What ReadLine took in but did not hand out yet.
        std::string bytes = std::move(pending_);
        pending_.clear();
        readOut_ += bytes;
        return bytes;
    }
    pollfd fd{outFd_, POLLIN, 0};
    if (outFd_ < 0 || poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) {
        return {};
    }
    char buffer[4096];
    const ssize_t got = read(outFd_, buffer, sizeof buffer);
    if (got <= 0) {
        return {};
    }
    std::string bytes(buffer, static_cast<std::size_t>(got));
    readOut_ += bytes;
    return bytes;
}

void CliProcess::Signal(int signal) {
    kill(pid_, signal);
}

void CliProcess::CloseOutput() {
    if (outFd_ >= 0) {
        close(outFd_);
        // Marks the descriptor as gone, so that neither Wait reads it nor the destructor closes it
        // again.
        outFd_ = -1;
    }
}

std::string CliProcess::ErrorSoFar() const {
    return ReadBytes(errPath_);
}

CliRun CliProcess::Wait() {
    CliRun run;
    run.exitCode = WaitForExit(pid_, status_);
    ended_ = true;
    char buffer[4096];
    ssize_t got = 0;
    while (outFd_ >= 0 && (got = read(outFd_, buffer, sizeof buffer)) > 0) {
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    // Lines already handed out come first, then the unread rest, so callers can check the complete
    // output after reading part of it.
    run.out = readOut_ + pending_;
    run.err = ReadBytes(errPath_);
    return run;
}

// All three descriptors share one terminal, so `out` holds standard error too and `err` stays
// empty. Prompts beyond the last answer get no reply.
CliRun RunCliOnTerminal(const CliLaunch& launch, const std::vector<std::string>& answers) {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const pid_t pid = Spawn(launch, slave, slave, slave);
    close(slave);
    CliRun run;
    std::size_t answered = 0;
    std::size_t searchFrom = 0;
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // the program has closed the terminal: it has ended
        }
        run.out.append(buffer, static_cast<std::size_t>(got));
        // Searches the collected text, not just the latest bytes, so a prompt split between two
        // reads is still found.
        const std::size_t prompt = run.out.find("[y/N]", searchFrom);
        if (prompt != std::string::npos && answered < answers.size()) {
            const std::string& answer = answers[answered++];
            if (answer == kCtrlC) {
                // Spawn starts no new session, so this is not the program's controlling terminal
                // and a typed Ctrl+C character would raise no signal.
                kill(pid, SIGINT);
            } else {
                const std::string typed = answer + "\n";
                [[maybe_unused]] const ssize_t written = write(master, typed.data(), typed.size());
            }
            // Steps over the five characters of "[y/N]", so the same prompt is not answered twice.
            searchFrom = prompt + 5;
        }
    }
    int status = 0;
    run.exitCode = WaitForExit(pid, status);
    close(master);
    return run;
}
