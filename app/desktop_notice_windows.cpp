// On Windows, the update's end told by the window's taskbar button, which
// flashes until the window is activated: the system's way for a program in
// the background to ask for a look. No notification area icon (a
// QSystemTrayIcon would stand there for the program's whole run, for one
// message) and no toast (that needs a registered application identity); the
// message itself is in the window's notice or box.
#include <QApplication>
#include <QWidget>

#include "app/desktop_notice.h"

bool SendDesktopNotification(const std::string&, const std::string&) {
    bool flashed = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow()) {
            QApplication::alert(widget);  // 0: until the window is activated
            flashed = true;
        }
    }
    return flashed;
}
