#include "AppDelegateFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace oravel::test {
namespace {

using AppDelegateTest = AppDelegateFixture;

TEST_F(AppDelegateTest, LaunchQueuesTheStartAndCtrlVReadsTheClipboard)
{
    settings->setString(QStringLiteral("macOnboardingVersion"), QLatin1String(AppState::onboardingVersion));
    QQuickWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    delegate->applicationDidFinishLaunching(&window);
    EXPECT_FALSE(state->libraryReady());
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->libraryReady(); }, 5000));

    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Copy text, a link, or a file to start listening."));

    // With onboarding up (a sheet), the key passes on.
    state->setStatusMessage(std::nullopt);
    state->setShowOnboarding(true);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(state->statusMessage());

    delegate->applicationWillTerminate();
    state->setShowOnboarding(false);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(state->statusMessage());
}

TEST_F(AppDelegateTest, OpenedURIsGoInOrderToTheSchemeHandlerOrTheFileImport)
{
    const QString path = dir.filePath(QStringLiteral("ORAVEL-notes.epub"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QSignalSpy activations(delegate.get(), &AppDelegate::activationRequested);
    delegate->openURLs({ QStringLiteral("https://example.com/x.epub"),
        QStringLiteral("oravel://play?inbox=1"), QUrl::fromLocalFile(path).toString() });
    // Each in its own turn.
    EXPECT_TRUE(activations.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->statusMessage().has_value(); }, 5000));
    EXPECT_EQ(activations.size(), 1);
    EXPECT_TRUE(state->statusMessage()->startsWith(QStringLiteral(".EPUB")));
}

TEST_F(AppDelegateTest, TerminationSavesThePlayingPosition)
{
    storeConsent();
    ListeningSession session = reading(readingID(1), 3);
    session.resumeSentenceIndex = 2;
    store.save(session);
    state->playReading(session, std::nullopt, false);
    settle();
    ASSERT_TRUE(state->player().session());
    const QDateTime before = store.loadAll().first().lastPlayedAt; // a minute ago
    delegate->applicationWillTerminate();
    // On disk when termination returns, not left to the writer thread.
    QFile file(*store.sessionDirectory(session.id) + QStringLiteral("/session.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto saved = fromJson<ListeningSession>(QJsonDocument::fromJson(file.readAll()).object());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->resumeSentenceIndex, 2);
    EXPECT_GT(saved->lastPlayedAt, before);
}

} // namespace
} // namespace oravel::test
