// Closing the main window gracefully on SIGTERM or SIGINT, so that a session
// ending or a service manager stopping the program still saves its settings.
#pragma once

class QObject;
class TMainForm;

// Installs the handlers of SIGTERM and SIGINT. Called first thing, before
// anything can show a box: a signal then never ends the program by its
// default action.
void InstallTerminationHandler();

// From the event loop on (the application object must exist), a signal asks
// the main window to close through the same route as its close button,
// without waiting on any box. `owner` owns the watcher.
void WatchTerminationSignals(QObject* owner);

// A signal came while no main window existed.
bool TerminationRequested();

// Both of the above, the watcher owned by `window`.
void CloseOnTerminationSignal(TMainForm* window);
