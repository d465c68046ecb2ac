#include "cli/stop_signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#include "link/stop_request.h"

namespace {

// The first signal's number; 0 while none came.
volatile std::sig_atomic_t stopSignal = 0;
// Written by the handler, so kept ready beforehand: a handler may not allocate.
std::array<char, 512> noticeText{};
std::size_t noticeLength = 0;

constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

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

// After the first signal: a person pressing Ctrl+C again (or a second
// SIGTERM) means it; a terminal or a pipe that is gone says nothing new.
void SetActionsAfterTheFirst() {
    SetAction(SIGINT, SIG_DFL);
    SetAction(SIGTERM, SIG_DFL);
    SetAction(SIGHUP, SIG_IGN);
    SetAction(SIGPIPE, SIG_IGN);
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

bool StopSignalled() {
    return stopSignal != 0;
}

int StopSignal() {
    return stopSignal;
}

void ReleaseStopSignals() {
    for (const int signal : kStopSignals) {
        SetAction(signal, SIG_DFL);
    }
    IgnoreClosedPipes();
    stopSignal = 0;
    ClearFirmwareStop();
}
