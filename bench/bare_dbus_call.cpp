// A bare Qt process making one D-Bus call to the running program, a Ping that
// the bus library answers: the floor of a second start's hand-over, for
// bench/second_start_handoff.sh. Exits 0 when the call was answered.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QDBusMessage reply
        = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(QStringLiteral("app.oravel.mac"),
            QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}
