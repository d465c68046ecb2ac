// On Windows a window gets no SIGTERM or SIGHUP: a session's end comes as
// WM_QUERYENDSESSION, which Qt answers by closing the top-level windows
// through their close event (the close button's route, settings saved), and
// taskkill without /F sends WM_CLOSE, the same route. Ctrl+C does not reach a
// program of the Windows subsystem. Nothing is installed or watched here.
#include "app/signal_close.h"

void InstallTerminationHandler() {}

void WatchTerminationSignals(QObject*) {}

bool TerminationRequested() {
    return false;
}

void CloseOnTerminationSignal(TMainForm*) {}
