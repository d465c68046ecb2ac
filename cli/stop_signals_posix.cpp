#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include "cli/stop_signals.h"
#include "contract/stop_signal.h"
#include "link/stop_request.h"

namespace {

// The first signal's number; 0 while none came.
volatile std::sig_atomic_t stopSignal = 0;
// Written by the handler, so kept ready beforehand: a handler may not allocate.
std::array<char, 512> noticeText{};
std::size_t noticeLength = 0;

constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// The exit codes are told by these numbers (contract/exit_code.cpp).
static_assert(SIGHUP == kSignalHangUp && SIGPIPE == kSignalClosedPipe);

// What a second SIGINT or SIGTERM runs before it ends the program: the
// handler writes the signal's number into the pipe, and a thread of its own
// (every signal blocked in it) runs the action and then lets the signal end
// the program. The writing end is -1 while there is none.
volatile std::sig_atomic_t forcedEndFd = -1;
int forcedEndReadFd = -1;
std::thread forcedEndThread;

void SetAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // While the handler runs the others wait: two signals at once stop once
    // and say so once.
    sigemptyset(&action.sa_mask);
    for (const int other : kStopSignals) {
        sigaddset(&action.sa_mask, other);
    }
    // No SA_RESTART: a question waiting for its answer gives up at once.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

// A second SIGINT or SIGTERM with an action to run first: a third ends the
// program at once.
void OnForcedEnd(int signal) {
    SetAction(SIGINT, SIG_DFL);
    SetAction(SIGTERM, SIG_DFL);
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(forcedEndFd, &number, 1);
}

// After the first signal: a person pressing Ctrl+C again (or a second
// SIGTERM) means it; a terminal or a pipe that is gone says nothing new.
void SetActionsAfterTheFirst() {
    void (*forced)(int) = forcedEndFd >= 0 ? OnForcedEnd : SIG_DFL;
    SetAction(SIGINT, forced);
    SetAction(SIGTERM, forced);
    SetAction(SIGHUP, SIG_IGN);
    SetAction(SIGPIPE, SIG_IGN);
}

void WaitForForcedEnd(int readFd, const std::function<void(int)>& action) {
    char number = 0;
    while (::read(readFd, &number, 1) < 0 && errno == EINTR) {
    }
    if (number == 0) {
        return;  // let go
    }
    action(number);
    // The signal ends the program as it would have without the action (its
    // default action is back since the handler ran); the main thread takes it.
    kill(getpid(), number);
    for (;;) {
        pause();
    }
}

void StopForcedEndThread() {
    if (forcedEndFd < 0) {
        return;
    }
    const int writeFd = forcedEndFd;
    forcedEndFd = -1;
    if (stopSignal != 0) {
        SetAction(SIGINT, SIG_DFL);
        SetAction(SIGTERM, SIG_DFL);
    }
    const char letGo = 0;
    [[maybe_unused]] const ssize_t written = ::write(writeFd, &letGo, 1);
    forcedEndThread.join();
    close(writeFd);
    close(forcedEndReadFd);
    forcedEndReadFd = -1;
}

// Only what is safe inside a signal handler.
void OnStopSignal(int signal) {
    stopSignal = signal;
    RequestFirmwareStop();
    SetActionsAfterTheFirst();
    // A standard error that is gone fails this write; its SIGPIPE, held back
    // meanwhile, is then ignored.
    if (noticeLength != 0) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, noticeText.data(), noticeLength);
    }
}

}  // namespace

void IgnoreClosedPipes() {
    SetAction(SIGPIPE, SIG_IGN);
}

void CatchStopSignals(const std::string& notice) {
    noticeLength = 0;
    if (!notice.empty()) {
        const std::string line = "\n" + notice + "\n";
        noticeLength = std::min(line.size(), noticeText.size());
        std::memcpy(noticeText.data(), line.data(), noticeLength);
    }
    stopSignal = 0;
    ClearFirmwareStop();
    for (const int signal : kStopSignals) {
        SetAction(signal, OnStopSignal);
    }
}

void RunOnForcedEnd(std::function<void(int)> action) {
    StopForcedEndThread();
    if (!action) {
        return;
    }
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) {
        return;
    }
    // Started with every signal blocked: the program's signals go to its
    // main thread, whose waits they must cut short.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    forcedEndThread = std::thread(WaitForForcedEnd, fds[0], std::move(action));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    forcedEndReadFd = fds[0];
    forcedEndFd = fds[1];
    if (stopSignal != 0) {
        SetActionsAfterTheFirst();
    }
}

bool StopSignalled() {
    return stopSignal != 0;
}

int StopSignal() {
    return stopSignal;
}

void ReleaseStopSignals() {
    StopForcedEndThread();
    for (const int signal : kStopSignals) {
        SetAction(signal, SIG_DFL);
    }
    IgnoreClosedPipes();
    stopSignal = 0;
    ClearFirmwareStop();
}
