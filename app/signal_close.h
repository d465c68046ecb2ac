// Closing the main window gracefully on SIGTERM or SIGINT, so that a session
// ending or a service manager stopping the program still saves its settings.
#pragma once

class TMainForm;

// Installs the handlers; a signal then asks `window` to close, through the
// same route as its close button, without waiting on any box.
void CloseOnTerminationSignal(TMainForm* window);
