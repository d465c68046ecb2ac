// The desktop's notification (freedesktop notifications over the session
// bus): an update's end told to a technician working in another window.
#pragma once

#include <functional>
#include <string>

// Sends `summary` and `body` to the desktop's notification service; false
// when there is no session bus or no service answered.
bool SendDesktopNotification(const std::string& summary, const std::string& body);

// What sends a notification; the window holds one, tests put their own in.
using DesktopNotifier = std::function<void(const std::string& summary, const std::string& body)>;
