/*
 * Answers questions about the standard streams with poll, isatty and ioctl on plain descriptors,
 * which stay the caller's to close.
 */
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "cli/console.h"

void PrepareConsole() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool IsTerminal(int fd) {
    return ::isatty(fd) != 0;
}

int ReadByteWithin(int fd, int timeoutMs, char& c) {
    pollfd input{fd, POLLIN, 0};
    if (::poll(&input, 1, timeoutMs) <= 0) {
        return 0;
    }
    return ::read(fd, &c, 1) == 1 ? 1 : -1;
}

bool ReaderGone(int fd) {
    if (fd < 0) {
        return false;
    }
    // No events are asked for, because poll reports POLLERR and POLLHUP regardless; the zero
    // timeout keeps the check from blocking.
    pollfd watched{fd, 0, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLERR | POLLHUP)) != 0;
}

int TerminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}
