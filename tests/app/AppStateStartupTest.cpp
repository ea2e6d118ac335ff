/*
 * Follows AppState through its launch: onboarding is decided at once, the library is loaded,
 * expired readings are deleted, and the home window may start a reading by itself. The tests put
 * readings and settings in place before makeState(), and sheets and visibility before
 * startAndWait(). homePlayback().pending stands for the one automatic start: it stays set while
 * something else claims the window, and is cleared once a reading has started or the library
 * proves empty. Two further tests check the store's folder, once as a link and once with open
 * permissions.
 */
#include "AppStateFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace oravel::test {
namespace {

class AppStateStartupTest : public AppStateFixture {
protected:
    // Three stored readings, most recently played first: one without
    // sentences, then two that can play.
    void storeLibrary()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The newest reading has nothing to play, so the home start has to pass over it and take
        // the second one.
        ListeningSession empty = reading(readingID(1), 0);
        empty.lastPlayedAt = now.addSecs(-10);
        ListeningSession recent = reading(readingID(2), 2);
        recent.lastPlayedAt = now.addSecs(-20);
        ListeningSession older = reading(readingID(3), 2);
        older.lastPlayedAt = now.addSecs(-30);
        // Last played eight days ago, past the default seven days, so a launch deletes this one
        // and leaves three.
        ListeningSession expired = reading(readingID(4), 2);
        expired.lastPlayedAt = now.addDays(-8);
        for (const auto &session : { empty, recent, older, expired })
            store.save(session);
    }
    // Stores the current version, which keeps onboarding from opening. Without it onboarding would
    // claim the window and no home reading would start.
    void onboardingDone()
    {
        settings->setString(
            QStringLiteral("macOnboardingVersion"), QLatin1String(AppState::onboardingVersion));
    }
    [[nodiscard]] std::optional<QString> playerReading() const
    {
        const auto &held = state->player().session();
        return held ? std::optional(held->id) : std::nullopt;
    }
};

// Onboarding does not depend on the library: a reading handed over while the
// library still loads waits behind it instead of opening the consent sheet.
TEST_F(AppStateStartupTest, ReadingHandedOverAtLaunchWaitsBehindOnboarding)
{
    storeLibrary();
    makeState();
    state->start();
    EXPECT_TRUE(state->showOnboarding()) << "decided before the library is read";
    state->startReading(QStringLiteral("A note handed over at launch."), QStringLiteral("Clipboard"));
    // Waits for both, because either the library or the intake may finish first.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return state->libraryReady() && !state->importActivity().isActive(); }, 10000));
    EXPECT_TRUE(state->showOnboarding());
    EXPECT_FALSE(state->showCloudProcessingConsent());
    EXPECT_TRUE(state->heldReading().cloud.reading) << "the reading waits for the terms";
}

TEST_F(AppStateStartupTest, LaunchDeletesExpiredListsTheRestAndStartsTheHomeReadingOnce)
{
    storeLibrary();
    onboardingDone();
    makeState();
    storeConsent();
    // Set before the launch, so that the launch itself may start the home reading without a later
    // call.
    state->homePlayback().visible = true;
    startAndWait();
    EXPECT_TRUE(state->libraryReady());
    EXPECT_FALSE(state->showOnboarding());
    ASSERT_EQ(state->sessions().size(), 3);
    // The reading without sentences is still listed first. It is only passed over for playback.
    EXPECT_EQ(state->sessions().at(0).id, readingID(1));
    EXPECT_FALSE(folderExists(readingID(4)));
    settle();
    // The automatic start must not look like a choice: it loads the player and leaves the
    // selection empty.
    EXPECT_FALSE(state->selectedSessionID());
    EXPECT_EQ(playerReading(), readingID(2));
    EXPECT_FALSE(state->homePlayback().pending);

    // Showing the window again starts nothing new.
    state->player().stop();
    state->resetForNewReading();
    state->syncHomeSelection();
    settle();
    EXPECT_FALSE(state->startingSessionID());
}

// The program begins the load while it builds the window; start() takes that one.
TEST_F(AppStateStartupTest, LoadBegunBeforeStartIsTheOneStartLists)
{
    storeLibrary();
    onboardingDone();
    makeState();
    state->beginLibraryLoad();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !folderExists(readingID(4)); }, 10000))
        << "it runs before start()";
    // The load has already deleted the expired reading on disk, but its result is not published
    // until start() takes it over.
    EXPECT_FALSE(state->libraryReady());
    startAndWait();
    ASSERT_EQ(state->sessions().size(), 3);
    EXPECT_EQ(state->sessions().at(0).id, readingID(1));
}

// A link in place of "Sessions" leads out of the store: the program starts with no
// readings, writes nothing there, and says why.
TEST_F(AppStateStartupTest, ALinkedStoreIsNotUsedAndTheLaunchSaysSo)
{
    QTemporaryDir elsewhere;
    const QString container = dir.filePath(QStringLiteral("container"));
    ASSERT_TRUE(QDir().mkpath(container));
    // The second argument is where the link is made, so "Sessions" points to the other folder.
    ASSERT_TRUE(QFile::link(elsewhere.path(), container + QStringLiteral("/Sessions")));
    onboardingDone();
    makeState();
    startAndWait();
    EXPECT_TRUE(state->sessions().isEmpty());
    EXPECT_EQ(state->statusMessage(),
        QStringLiteral("Readings can’t be saved: their folder is a link to somewhere else. Put a real folder "
                       "in its place, then start again."));
    // The refusal lasts beyond the launch: a later save fails too, and the folder behind the link
    // stays empty.
    EXPECT_FALSE(store.save(reading(readingID(1), 1)));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(AppStateStartupTest, LaunchMakesAnOpenContainerPrivate)
{
    const QByteArray container = QFile::encodeName(dir.filePath(QStringLiteral("container")));
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(container)));
    // Sets the mode exactly, since the one mkpath() gives depends on the process umask.
    ASSERT_EQ(::chmod(container.constData(), 0755), 0);
    // Stores the readings while the container is still open to others, so the launch meets a
    // library that already exists.
    storeLibrary();
    makeState();
    startAndWait();
    // Assigning a setting writes the settings file, so there is one whose mode can be checked.
    state->setInterpreterOn(false);
    const auto mode = [](const QByteArray &path) {
        struct stat info { };
        // A failed stat gives 0, which equals neither 0700 nor 0600, so a missing file fails the
        // check too.
        return ::stat(path.constData(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    EXPECT_EQ(mode(container), 0700u);
    EXPECT_EQ(mode(container + "/Sessions/" + readingID(2).toLatin1() + "/session.json"), 0600u);
    EXPECT_EQ(mode(QFile::encodeName(settings->filePath())), 0600u);
}

// What claims the window at launch and what must follow. In each row starts and pendingAfter are
// opposites, since a start uses up the pending one.
struct HomeCase {
    const char *name;
    bool onboardingCurrent;
    bool selected;
    bool accountGate;
    bool consentSheet;
    bool windowVisible;
    bool starts;
    bool pendingAfter;
};

void PrintTo(const HomeCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStateHomeTest : public AppStateStartupTest, public testing::WithParamInterface<HomeCase> { };

TEST_P(AppStateHomeTest, StartsOnlyWhenNothingClaimsTheWindow)
{
    const HomeCase &row = GetParam();
    storeLibrary();
    // Any stored version other than the current one brings onboarding back, not only a missing
    // one.
    settings->setString(QStringLiteral("macOnboardingVersion"),
        row.onboardingCurrent ? QString::fromLatin1(AppState::onboardingVersion)
                              : QStringLiteral("2025-01-older-version"));
    makeState();
    storeConsent();
    if (row.selected)
        state->setSelectedSessionIDText(readingID(3));
    // Sheets and visibility have to be set before the launch, because the home start is decided
    // during it.
    state->setShowAccountGate(row.accountGate);
    state->setShowCloudProcessingConsent(row.consentSheet);
    state->homePlayback().visible = row.windowVisible;
    startAndWait();
    settle();

    EXPECT_EQ(state->showOnboarding(), !row.onboardingCurrent);
    // A start means the second reading, the newest one with sentences. In the ReadingSelected row
    // the selection alone loads nothing into the player.
    EXPECT_EQ(playerReading(), row.starts ? std::optional(readingID(2)) : std::nullopt);
    EXPECT_EQ(state->homePlayback().pending, row.pendingAfter);
}

// The two sheets differ: an open sign-in sheet keeps the home reading waiting, an open consent
// sheet does not. Consent itself is stored in each row.
INSTANTIATE_TEST_SUITE_P(Rows, AppStateHomeTest,
    testing::Values(HomeCase { "NothingInTheWay", true, false, false, false, true, true, false },
        HomeCase { "ConsentSheetDoesNotBlock", true, false, false, true, true, true, false },
        HomeCase { "OlderOnboardingShows", false, false, false, false, true, false, true },
        HomeCase { "ReadingSelected", true, true, false, false, true, false, true },
        HomeCase { "SignInSheet", true, false, true, false, true, false, true },
        HomeCase { "WindowNotShownYet", true, false, false, false, false, false, true }),
    [](const testing::TestParamInfo<HomeCase> &info) { return std::string(info.param.name); });

TEST_F(AppStateStartupTest, WindowShownAfterLaunchTakesTheHomeReading)
{
    storeLibrary();
    onboardingDone();
    makeState();
    storeConsent();
    startAndWait();
    // The window was not visible during the launch, so the start is put off and not lost.
    EXPECT_TRUE(state->homePlayback().pending);
    // Unlike the plain visible flag set in other tests, this call also takes up the pending start.
    state->setMainContentVisible(true);
    settle();
    EXPECT_EQ(playerReading(), readingID(2));
}

TEST_F(AppStateStartupTest, EmptyLibraryClearsPendingForGood)
{
    onboardingDone();
    makeState();
    state->homePlayback().visible = true;
    startAndWait();
    EXPECT_FALSE(state->homePlayback().pending);
    // Saved only after the empty library had cleared pending. Showing the window now must not
    // start this reading, although it could be played.
    store.save(reading(readingID(5), 1));
    state->setMainContentVisible(true);
    settle();
    EXPECT_EQ(playerReading(), std::nullopt);
}

} // namespace
} // namespace oravel::test
