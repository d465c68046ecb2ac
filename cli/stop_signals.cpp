#include "cli/stop_signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#include "link/stop_request.h"

namespace {

volatile std::sig_atomic_t stopSignalled = 0;
// Written by the handler, so kept ready beforehand: a handler may not allocate.
std::array<char, 512> noticeText{};
std::size_t noticeLength = 0;

void SetAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting for its answer gives up at once.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Only what is safe inside a signal handler.
void OnStopSignal(int) {
    stopSignalled = 1;
    RequestFirmwareStop();
    if (noticeLength != 0) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, noticeText.data(), noticeLength);
    }
    SetAction(SIG_DFL);
}

}  // namespace

void CatchStopSignals(const std::string& notice) {
    noticeLength = 0;
    if (!notice.empty()) {
        const std::string line = "\n" + notice + "\n";
        noticeLength = std::min(line.size(), noticeText.size());
        std::memcpy(noticeText.data(), line.data(), noticeLength);
    }
    stopSignalled = 0;
    ClearFirmwareStop();
    SetAction(OnStopSignal);
}

bool StopSignalled() {
    return stopSignalled != 0;
}

void ReleaseStopSignals() {
    SetAction(SIG_DFL);
    stopSignalled = 0;
    ClearFirmwareStop();
}
