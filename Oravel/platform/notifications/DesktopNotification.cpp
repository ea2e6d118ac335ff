#include "platform/notifications/DesktopNotification.h"

#include "platform/Logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace oravel::DesktopNotification {

void show(const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    // Application, no notification to replace, icon, summary, body, no
    // actions, no hints, the server's own time-out.
    call << QStringLiteral("Oravel") << uint(0) << QStringLiteral("app.oravel.mac")
         << QStringLiteral("Oravel") << body << QStringList() << QVariantMap() << -1;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher *done) {
        if (done->isError())
            qCInfo(lcPlatform) << "No desktop notification:" << done->error().name();
        done->deleteLater();
    });
}

} // namespace oravel::DesktopNotification
