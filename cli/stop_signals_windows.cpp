// The stop signals on Windows: the console's Ctrl+C and Ctrl+Break, and its
// close (the window closed, the user logging off, the machine shutting down),
// through SetConsoleCtrlHandler, with the rules and exit codes of POSIX:
// Ctrl+C as SIGINT, Ctrl+Break as SIGTERM, a close as SIGHUP. The system runs
// the handler on a thread of its own; a write to a closed pipe fails
// without any signal.
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include "cli/stop_signals.h"
#include "contract/exit_code.h"
#include "contract/stop_signal.h"
#include "link/stop_request.h"

namespace {

// The first stop's signal number; 0 while none came.
volatile LONG stopSignal = 0;
std::string noticeText;
// What a second Ctrl+C or Ctrl+Break runs before it ends the program.
std::mutex forcedEndMutex;
std::function<void(int)> forcedEndAction;

int SignalOfEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGTERM;
        default:
            return kSignalHangUp;
    }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int signal = SignalOfEvent(event);
    if (InterlockedCompareExchange(&stopSignal, signal, 0) == 0) {
        RequestFirmwareStop();
        if (!noticeText.empty()) {
            [[maybe_unused]] const int written = _write(_fileno(stderr), noticeText.data(),
                                                        static_cast<unsigned>(noticeText.size()));
        }
        if (signal == kSignalHangUp) {
            // The system ends the process once this returns: the main thread
            // gets the time it allows to stop between two chunks and end.
            Sleep(INFINITE);
        }
        return TRUE;
    }
    if (signal == kSignalHangUp) {
        // A closing console may say so more than once.
        Sleep(INFINITE);
        return TRUE;
    }
    // A second Ctrl+C or Ctrl+Break means it: the action, then the end the
    // signal would have given.
    std::function<void(int)> action;
    {
        const std::lock_guard<std::mutex> hold(forcedEndMutex);
        action = forcedEndAction;
    }
    if (action) {
        action(signal);
    }
    ExitProcess(static_cast<UINT>(ExitCodeForStopSignal(signal)));
}

}  // namespace

void IgnoreClosedPipes() {
    // No SIGPIPE on Windows: the write to a closed pipe fails and says so.
}

void CatchStopSignals(const std::string& notice) {
    noticeText = notice.empty() ? std::string() : "\n" + notice + "\n";
    InterlockedExchange(&stopSignal, 0);
    ClearFirmwareStop();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RunOnForcedEnd(std::function<void(int)> action) {
    const std::lock_guard<std::mutex> hold(forcedEndMutex);
    forcedEndAction = std::move(action);
}

bool StopSignalled() {
    return StopSignal() != 0;
}

int StopSignal() {
    return static_cast<int>(InterlockedCompareExchange(&stopSignal, 0, 0));
}

void ReleaseStopSignals() {
    RunOnForcedEnd({});
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    InterlockedExchange(&stopSignal, 0);
    ClearFirmwareStop();
}
