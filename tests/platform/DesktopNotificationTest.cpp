/*
 * Checks what DesktopNotification::show sends by standing in for the desktop's notification
 * service on the session bus. The first test registers a small server in this process, shows one
 * sentence and inspects the recorded call. The second shows a sentence with no server registered
 * and waits until the bus's refusal has been handled. Both skip unless ORAVEL_SESSION_BUS is 1,
 * because they need a bus with no other owner of the service name.
 */
#include "platform/notifications/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>
#include <QUuid>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// org.freedesktop.Notifications with the one call the program makes, on a
// connection of its own, as a notification server would serve it.
class NotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    NotificationServer()
        : m_name(u"notifications-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
    {
        // The object is exported before the name is claimed, so a caller that finds the name also
        // finds the object behind it. If the export fails, the name is not claimed at all.
        m_registered
            = m_bus.registerObject(u"/org/freedesktop/Notifications"_s, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(u"org.freedesktop.Notifications"_s);
    }
    ~NotificationServer() override
    {
        // Gives the name up so that a test running afterwards finds no server on the bus.
        m_bus.unregisterService(u"org.freedesktop.Notifications"_s);
        QDBusConnection::disconnectFromBus(m_name);
    }
    [[nodiscard]] bool isRegistered() const { return m_registered; }

    struct Shown {
        QString application;
        QString icon;
        QString summary;
        QString body;
        int timeout;
    };
    QList<Shown> shown;

public Q_SLOTS:
    // QtDBus picks the slot by its name and argument types, so the unnamed parameters must stay
    // even though their values are ignored. Together they form the signature susssasa{sv}i.
    uint Notify(const QString &application, uint, const QString &icon, const QString &summary,
        const QString &body, const QStringList &, const QVariantMap &, int timeout)
    {
        shown.append({ application, icon, summary, body, timeout });
        // The list has already grown, so the first notification gets id 1 and no call is answered
        // with 0.
        return uint(shown.size());
    }

private:
    // Must be declared before m_bus: members are initialised in declaration order, and the
    // connection is opened under this name.
    QString m_name;
    QDBusConnection m_bus;
    bool m_registered = false;
};

// Needs a session bus of its own: tests/scripts/companion-session-bus runs it.
TEST(DesktopNotificationTest, TheSentenceReachesTheNotificationServer)
{
    if (qEnvironmentVariable("ORAVEL_SESSION_BUS") != "1"_L1)
        GTEST_SKIP() << "needs a private session bus; run tests/scripts/companion-session-bus";
    NotificationServer server;
    ASSERT_TRUE(server.isRegistered());
    DesktopNotification::show(u"Select readable text or a supported document and try again."_s);
    // The server lives on this same thread, so the call can reach Notify only while the event loop
    // turns. A plain sleep would leave the list empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.shown.isEmpty(); }, 5000));
    const NotificationServer::Shown &shown = server.shown.constFirst();
    EXPECT_EQ(shown.application, u"Oravel"_s);
    EXPECT_EQ(shown.icon, u"app.oravel.mac"_s);
    EXPECT_EQ(shown.summary, u"Oravel"_s);
    EXPECT_EQ(shown.body, u"Select readable text or a supported document and try again."_s);
    // In the notification protocol, -1 leaves the display time to the server.
    EXPECT_EQ(shown.timeout, -1);
}

TEST(DesktopNotificationTest, WithoutAServerNothingHappens)
{
    if (qEnvironmentVariable("ORAVEL_SESSION_BUS") != "1"_L1)
        GTEST_SKIP() << "needs a private session bus; run tests/scripts/companion-session-bus";
    DesktopNotification::show(u"Nobody shows this."_s);
    // The bus answers one connection's calls in order: once a later call is
    // back and the loop has gone round, the refusal of the first was handled.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage ping = bus.call(QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.Peer"_s, u"Ping"_s));
    // Only a real reply shows that the bus got past the earlier call; an error or a timeout would
    // prove nothing.
    ASSERT_EQ(ping.type(), QDBusMessage::ReplyMessage);
    bool handled = false;
    // A queued call runs from the event loop and not on the spot, so handled turns true only after
    // the loop has gone round.
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }, 5000));
}

} // namespace
} // namespace oravel::test

#include "DesktopNotificationTest.moc"
