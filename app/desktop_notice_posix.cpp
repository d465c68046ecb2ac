#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "app/desktop_notice.h"

namespace {
constexpr int kServerTimeout = -1;  // the server's own time on screen
}  // namespace

bool SendDesktopNotification(const std::string& summary, const std::string& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("touchflash") << 0u << QStringLiteral("touchflash")
         << QString::fromUtf8(summary) << QString::fromUtf8(body) << QStringList() << QVariantMap()
         << kServerTimeout;
    // No wait for the answer: an absent service must not hold the window.
    return bus.send(call);
}
