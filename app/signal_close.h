// Closing the main window gracefully on SIGTERM, SIGINT or SIGHUP, so that a
// session ending, a service manager stopping the program or the terminal it
// was started from closing still saves its settings.
#pragma once

class QObject;
class TMainForm;

// Installs the handlers of SIGTERM, SIGINT and SIGHUP, and ignores SIGPIPE (a
// standard error whose reader went away never ends the program). Called
// first thing, before anything can show a box: a signal then never ends the
// program by its default action.
void InstallTerminationHandler();

// From the event loop on (the application object must exist), a signal asks
// the main window to close through the same route as its close button,
// without waiting on any box. `owner` owns the watcher.
void WatchTerminationSignals(QObject* owner);

// A signal came while no main window existed.
bool TerminationRequested();

// Both of the above, the watcher owned by `window`.
void CloseOnTerminationSignal(TMainForm* window);
