// Where the user's documentation is and how it is opened (F1).
#pragma once

#include <QString>

// The window's user guide the package installs, from the folder the program
// runs from ("/usr/bin" gives "/usr/share/doc/touchflash/docs/user-guide.md";
// on Windows "C:/Program Files/touchflash" gives
// "C:/Program Files/touchflash/docs/user-guide.md"): a desktop opens it, where
// the manual page would need a terminal.
QString UserGuidePath(const QString& programFolder);

// Opens `path` with the desktop's program for it; false when there is no
// such file or nothing could be started.
bool OpenWithDesktop(const QString& path);
