/*
 * Checks over a real D-Bus session bus that one instance owns the application's name and that a
 * later one hands its work to it. Each test opens two named connections within this one process,
 * one for the owner and one for the caller, so both ends can be inspected. Blocking calls go
 * through served(), which leaves the main loop free to deliver them, and the owner's signals or
 * handler then show what arrived. Each test closes its connections by name at its end.
 */
#include "app/SingleInstance.h"

#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// Runs on a private session bus (tests/scripts/companion-session-bus), never
// on the user's own.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable reads as an empty string, so the tests are skipped unless the value is
        // exactly 1.
        if (qEnvironmentVariable("ORAVEL_SESSION_BUS") != "1"_L1)
            GTEST_SKIP() << "needs the private session bus of tests/scripts/companion-session-bus";
    }

    static QDBusConnection connection(const QString &name)
    {
        // Qt keeps connections by name: two different names give two separate peers on the bus,
        // while a name still open would give the same connection again.
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }

    // The blocking call runs beside the main loop, which serves it.
    template <typename Call> static std::optional<QString> served(Call call)
    {
        QFuture<std::optional<QString>> future = QtConcurrent::run(call);
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 15000));
        // A timeout above only records a failure. result() still blocks until the call ends, so
        // the locals that the call captured by reference outlive it.
        return future.result();
    }
};

TEST_F(SingleInstanceTest, TheFirstOwnsTheNameAndALaterOneHandsOver)
{
    const QDBusConnection firstBus = connection(u"first"_s);
    const QDBusConnection laterBus = connection(u"later"_s);
    // Held by pointer so that the owner can be destroyed halfway through the test, while the later
    // instance lives on.
    auto owner = std::make_unique<SingleInstance>(firstBus);
    SingleInstance &first = *owner;
    ASSERT_EQ(first.claim(), SingleInstance::Claim::owned);
    EXPECT_TRUE(SingleInstance::isRunning(laterBus));
    SingleInstance later(laterBus);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::elsewhere);

    QSignalSpy opened(&first, &SingleInstance::openRequested);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    const QStringList uris { u"file:///tmp/a.txt"_s, u"oravel://play?inbox=X"_s, QString(70'000, u'a') };
    const QVariantMap platformData { { u"activation-token"_s, u"token-1"_s } };
    // No value means that the call succeeded. One open call raises both signals: openRequested
    // with the URIs and activationRequested with the token from the platform data.
    EXPECT_EQ(served([&] { return SingleInstance::callOpen(laterBus, uris, platformData); }), std::nullopt);
    ASSERT_EQ(opened.size(), 1);
    // The over-long one is dropped.
    EXPECT_EQ(opened.first().first().toStringList(), uris.mid(0, 2));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().first().toString(), u"token-1"_s);

    EXPECT_EQ(served([&] { return SingleInstance::callActivate(laterBus, {}); }), std::nullopt);
    EXPECT_EQ(activated.size(), 2);

    // The owner leaving frees the name for the next start.
    owner.reset();
    // The name is given up on one connection and looked up on another, so the test polls until the
    // bus shows the change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !SingleInstance::isRunning(laterBus); }, 5000));
    EXPECT_EQ(later.claim(), SingleInstance::Claim::owned);
    QDBusConnection::disconnectFromBus(u"first"_s);
    QDBusConnection::disconnectFromBus(u"later"_s);
}

TEST_F(SingleInstanceTest, ReadSelectionAnswersTheRefusalAsAnError)
{
    const QDBusConnection ownerBus = connection(u"owner"_s);
    const QDBusConnection callerBus = connection(u"caller"_s);
    SingleInstance instance(ownerBus);
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::owned);
    SelectionItems received;
    instance.setSelectionHandler([&](const SelectionItems &items) -> std::optional<QString> {
        received = items;
        if (items.isEmpty())
            return u"Select readable text or a supported document and try again."_s;
        return std::nullopt;
    });
    const SelectionItems selection { { u"text/plain"_s, "Read me." }, { u"text/html"_s, "<b>Read me.</b>" } };
    EXPECT_EQ(served([&] { return SingleInstance::callReadSelection(callerBus, selection); }), std::nullopt);
    EXPECT_EQ(received, selection);
    // An empty selection makes the handler return its text, which travels back as a D-Bus error
    // and comes out here as the value.
    EXPECT_EQ(served([&] { return SingleInstance::callReadSelection(callerBus, {}); }),
        u"Select readable text or a supported document and try again."_s);

    QSignalSpy actions(&instance, &SingleInstance::actionRequested);
    // Built by hand rather than through a SingleInstance helper, to check the standard interface
    // as a desktop would call it: an action name, a list of parameters and the platform data.
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"app.oravel.mac"_s, u"/app/oravel/mac"_s, u"org.freedesktop.Application"_s, u"ActivateAction"_s);
    call.setArguments({ u"read-clipboard"_s, QVariant::fromValue(QVariantList {}), QVariantMap {} });
    // Asynchronous because the owner is served by this same thread; qWaitFor runs the loop that
    // delivers the call and its reply.
    QDBusPendingCall pending = callerBus.asyncCall(call);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
    EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().first().toString(), u"read-clipboard"_s);
    QDBusConnection::disconnectFromBus(u"owner"_s);
    QDBusConnection::disconnectFromBus(u"caller"_s);
}

} // namespace
} // namespace oravel::test
