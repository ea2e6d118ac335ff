#include "extensions/common/ApplicationWake.h"

#include "shared/handoff/ActivationData.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace oravel::ApplicationWake {

namespace {

// Starting the program through D-Bus activation may take a few seconds.
constexpr int callTimeoutMs = 30000;

// Errors after which nobody has the URL and the program may still be started by hand.
bool nobodyAnswered(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

bool startProgram(const QString &url)
{
    const QString program = programPath();
    return !program.isEmpty() && QProcess::startDetached(program, { url });
}

} // namespace

bool open(const QString &url)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return startProgram(url);
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(busName), QLatin1String(objectPath),
        QLatin1String(interfaceName), QStringLiteral("Open"));
    call << QStringList { url } << ActivationData::fromEnvironment();
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, callTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return nobodyAnswered(reply) && startProgram(url);
}

bool isReachable()
{
    if (!programPath().isEmpty())
        return true;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface *names = bus.interface();
    if (names->isServiceRegistered(QLatin1String(busName)))
        return true;
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("ListActivatableNames")));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toStringList().contains(QLatin1String(busName));
}

QString programPath()
{
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/oravel"));
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStandardPaths::findExecutable(QStringLiteral("oravel"));
}

QString playURL(const QString &itemID)
{
    return QStringLiteral("oravel://play?inbox=") + itemID;
}

} // namespace oravel::ApplicationWake
