/*
 * Drives the main window, its settings window, the tray popover and the sign-in sheets with
 * simulated clicks and keys, then checks both what is on screen and what the state or the settings
 * store holds. Stored readings and settings are prepared before open(), which creates the state if
 * the test has not. Items are found by objectName, and the event loop settles before the next look
 * at them. The fixtures build on one another: the settings and popover fixtures each add a second
 * window to the main one, and the edge and sign-in suites run the popover fixture with parameters.
 */
#include "MainWindowFixture.h"
#include "app/AppDelegate.h"
#include "app/TrayIcon.h"
#include "model/AppConfig.h"
#include "model/BackendAddressError.h"
#include "support/ScriptedHttpServer.h"
#include "ui/MenuActionList.h"
#include "ui/TrayPopover.h"

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <ostream>
#include <string>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Collects the steps the tests repeat. The preparing helpers write to the fakes and come before
// open(), while clicking and looking for items need the window that open() creates.
class MainWindowTest : public MainWindowFixture {
protected:
    // Stores the current onboarding version as the one already seen, so the window opens without
    // the onboarding over it.
    void onboardingDone()
    {
        settings->setString(u"macOnboardingVersion"_s, QLatin1String(AppState::onboardingVersion));
    }

    // Searches the main window's scene only; items in the popover or the settings window need
    // their own root.
    [[nodiscard]] bool shows(const char *name) const { return item(name) != nullptr; }

    // The root chooses both the subtree to search and, through its window, where the mouse event
    // goes. The click lands on the centre of the item in scene coordinates, so anything lying over
    // that point would receive it instead.
    void click(const char *name, QQuickItem *root = nullptr)
    {
        // Layouts settle over a frame or more (several on a busy machine): click once
        // the target's window is laid out.
        QQuickWindow &shown = root ? *root->window() : *window;
        // Looked up again at each poll, because an item may appear or be replaced while the layout
        // settles. The pointer used afterwards comes from the poll that succeeded.
        QQuickItem *target = nullptr;
        // Lets pending changes reach the scene first, so the window does not count as settled just
        // before a change that is about to move the target.
        QCoreApplication::processEvents();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (target = item(name, root)) != nullptr && isSettled(shown); }, 5000))
            << name;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&shown, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    // Empty both when no status line is visible and when it holds no text.
    [[nodiscard]] QString statusLine() const
    {
        QQuickItem *line = item("status-line");
        return line ? line->property("text").toString() : QString();
    }

    // Two stored readings, the first played most recently; the second has stored audio.
    void storeTwo()
    {
        ListeningSession first = reading(readingID(1), 2);
        ListeningSession second = reading(readingID(2), 2);
        // Thirty seconds earlier makes reading 1 the latest, the one the home start picks.
        second.lastPlayedAt = second.lastPlayedAt.addSecs(-30);
        // Marks the same sentence that writeAudio fills below; the download test expects those
        // bytes in the saved file.
        second.sentences[0].audioFileName = u"sentence-0.mp3"_s;
        store.save(first);
        store.save(second);
        ASSERT_TRUE(store.writeAudio("ID3-audio", readingID(2), 0));
    }

    // The two readings, onboarding done, and the home start already spent.
    void openTwoWithoutHomeStart()
    {
        storeTwo();
        onboardingDone();
        makeState();
        // Cleared between makeState() and open(), because opening the window is what sets off the
        // home start. Left pending, it could put reading 1 into the player before the test begins.
        state->homePlayback().pending = false;
        open();
    }
};

TEST_F(MainWindowTest, FirstLaunchShowsOnboardingOverTheHomeUntilTheTermsAreAccepted)
{
    open();
    EXPECT_EQ(window->objectName(), u"main"_s);
    EXPECT_TRUE(shows("home-content"));
    EXPECT_FALSE(shows("sidebar"));
    EXPECT_FALSE(shows("toolbar-download"));
    EXPECT_TRUE(shows("independent-player"));

    // The onboarding is a window of its own, a child object of the main one, so it is found
    // through the object tree and not with item().
    auto *onboarding = window->findChild<QWindow *>(u"onboarding-window"_s);
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_EQ(onboarding->transientParent(), window.get());
    onboarding->close();
    EXPECT_TRUE(onboarding->isVisible()) << "only the agreement ends onboarding";

    OnboardingController &flow = *controller->onboarding();
    // These calls go straight to the controller. Accepting the terms closes the onboarding and
    // also stores the ordinary cloud policy, which is checked below.
    flow.skip();
    flow.setAgrees(true);
    flow.agreeAndContinue();
    settle();
    EXPECT_FALSE(state->showOnboarding());
    EXPECT_FALSE(onboarding->isVisible());
    EXPECT_EQ(state->storedCloudProcessingPolicy(), CloudProcessingPolicy::ordinary);

    // The sidebar starts closed, so its empty list and drop zone can be checked only after this
    // click.
    click("sidebar-toggle");
    EXPECT_TRUE(shows("sidebar"));
    EXPECT_TRUE(shows("recent-empty"));
    EXPECT_TRUE(shows("persistent-drop-zone"));
}

TEST_F(MainWindowTest, HomeStartsTheLatestReadingOnceWithoutOpeningIt)
{
    storeTwo();
    onboardingDone();
    makeState();
    // Stored before the window opens, so that the home start plays the reading and does not hold
    // it until the terms are accepted.
    storeConsent();
    open();
    ASSERT_TRUE(state->player().session());
    EXPECT_EQ(state->player().session()->id, readingID(1));
    // Playing from the home fills the player but selects nothing, which is why the home content
    // stays in place of the reading's detail view.
    EXPECT_FALSE(state->selectedSessionID());
    EXPECT_TRUE(shows("home-content"));
    EXPECT_TRUE(controller->hasStarting());
    EXPECT_TRUE(shows("toolbar-download")) << "the player's reading can be saved";

    // Leaving the screen and coming back starts nothing new.
    state->resetForNewReading();
    // With the player stopped and nothing selected, showing the window again would give a second
    // home start its chance. No starting session means that the first one used it up.
    state->player().stop();
    window->hide();
    window->show();
    settle();
    EXPECT_FALSE(state->startingSessionID());
}

TEST_F(MainWindowTest, ClosingOnboardingStartsTheHomeReadingItHeldBack)
{
    storeTwo();
    open();
    ASSERT_TRUE(state->showOnboarding());
    EXPECT_FALSE(state->player().session()) << "nothing starts under the onboarding";

    OnboardingController &flow = *controller->onboarding();
    // No consent was stored beforehand. The agreement given here both ends the onboarding and
    // allows the home start, so reading 1 plays without a further question.
    flow.skip();
    flow.setAgrees(true);
    flow.agreeAndContinue();
    settle();
    ASSERT_TRUE(state->player().session());
    EXPECT_EQ(state->player().session()->id, readingID(1));
    EXPECT_FALSE(state->selectedSessionID());
}

TEST_F(MainWindowTest, RowOpensTheReadingAndHomeGoesBack)
{
    openTwoWithoutHomeStart();
    click("sidebar-toggle");
    ASSERT_EQ(controller->recent()->rowCount(), 2);
    // The search stops at the first visible match, here the row of reading 1, which was played
    // last.
    click("session-open");
    EXPECT_EQ(state->selectedSessionID(), readingID(1));
    EXPECT_TRUE(shows("reading-detail"));
    EXPECT_EQ(controller->displayedTitle(), u"Reading "_s + readingID(1));

    click("home-button");
    EXPECT_FALSE(state->selectedSessionID());
    EXPECT_TRUE(shows("home-content"));
}

TEST_F(MainWindowTest, DeletingTheOpenedReadingReturnsHome)
{
    openTwoWithoutHomeStart();
    controller->openSession(readingID(2));
    settle();
    ASSERT_TRUE(shows("reading-detail"));
    // Removes the reading that is open, so the detail view loses its subject and the window must
    // fall back to the home. With no reading open and none in the player, the download button has
    // nothing to save and goes too.
    controller->remove(readingID(2));
    settle();
    EXPECT_EQ(state->sessions().size(), 1);
    EXPECT_TRUE(shows("home-content"));
    EXPECT_FALSE(shows("toolbar-download"));
}

TEST_F(MainWindowTest, ToolbarDownloadSavesTheOpenedReadingOrSaysWhyNot)
{
    openTwoWithoutHomeStart();
    QTemporaryDir destination;
    controller->openSession(readingID(2));
    settle();
    // The fake panel answers with this path instead of showing a dialog, and records the file
    // names proposed to it.
    savePanel->answer = destination.filePath(u"out.mp3"_s);
    click("toolbar-download");
    ASSERT_EQ(savePanel->proposed, QStringList { u"Reading "_s + readingID(2) + u".mp3"_s });
    QFile saved(*savePanel->answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "ID3-audio");

    // The folder in this path was never created, so writing fails and the reason must reach the
    // status line.
    savePanel->answer = destination.filePath(u"missing/out.mp3"_s);
    click("toolbar-download");
    EXPECT_EQ(statusLine(), u"Couldn\u2019t save the MP3 file. Choose another folder and try again."_s);
}

TEST_F(MainWindowTest, HeldReadingAsksForTheTermsAndReviewTermsAsksAgain)
{
    onboardingDone();
    open();
    // The sheet exists from the start and is merely opened and closed, so one lookup serves the
    // whole test.
    auto *sheet = window->findChild<QObject *>(u"cloud-processing-consent"_s);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->property("opened").toBool());
    const auto opened = [&] { return QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }); };

    // Without stored consent the reading is held, and after a while the state raises the flag that
    // opens the sheet.
    state->startReading(u"A short note to read aloud."_s, u"Clipboard"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->showCloudProcessingConsent(); }, 10000));
    ASSERT_TRUE(opened());
    click("consent-not-now");
    EXPECT_FALSE(state->showCloudProcessingConsent());
    // Declining lowers the flag but keeps the reading held, which is what leaves something for the
    // review button to ask about.
    ASSERT_TRUE(state->heldReading().cloud.reading);

    click("review-terms");
    ASSERT_TRUE(opened()) << "a dismissed sheet opens again";
    // The agreement is given first and confirmed by the second click. Together they release the
    // held reading and store the policy.
    click("consent-agreement");
    click("consent-agree");
    EXPECT_FALSE(state->showCloudProcessingConsent());
    EXPECT_FALSE(state->heldReading().cloud.reading);
    EXPECT_EQ(state->storedCloudProcessingPolicy(), CloudProcessingPolicy::ordinary);
}

// A locked voice and a refusal of the backend both show the sign-in sheet,
// and "Not now" lowers the flag, so the window's keys work again.
TEST_F(MainWindowTest, SignInSheetFollowsTheGateAndNotNowLowersIt)
{
    onboardingDone();
    open();
    auto *sheet = window->findChild<QObject *>(u"account-gate"_s);
    ASSERT_TRUE(sheet);
    const auto opened = [&] { return QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }); };

    // This voice needs an account and nobody is signed in, so choosing it raises the gate. The
    // choice survives the dismissal, as the check on the held reading shows.
    state->chooseVoiceID(u"selka"_s);
    ASSERT_TRUE(opened());
    click("account-gate-not-now");
    EXPECT_FALSE(state->showAccountGate());
    EXPECT_TRUE(state->heldReading().chosenVoice());

    // Calls the player's callback directly in place of a backend refusal. The sheet must open a
    // second time, so the first dismissal has to have lowered the flag.
    state->player().onGateRequired(BackendError::of(BackendError::Kind::accountRequired));
    ASSERT_TRUE(opened());
    click("account-gate-not-now");
    EXPECT_FALSE(state->showAccountGate());
}

TEST_F(MainWindowTest, EmptyClipboardIsReportedInThePlayerBar)
{
    onboardingDone();
    open();
    // Nothing was put on the clipboard, so the click ends in a message and not in a reading.
    click("read-clipboard");
    EXPECT_EQ(statusLine(), u"Copy text, a link, or a file to start listening."_s);
}

TEST_F(MainWindowTest, AboutComesFromTheTrayMenuAndShowsOnce)
{
    onboardingDone();
    open();
    TrayIcon tray;
    // The test makes this connection itself. openAbout belongs to the QML window, so it is called
    // by name.
    QObject::connect(&tray, &TrayIcon::aboutRequested, window.get(),
        [this] { QMetaObject::invokeMethod(window.get(), "openAbout"); });
    QSignalSpy opens(&tray, &TrayIcon::openRequested);
    QSignalSpy quits(&tray, &TrayIcon::quitRequested);
    const QList<QAction *> actions = tray.menu().actions();
    QStringList titles;
    for (const QAction *action : actions)
        titles.append(action->isSeparator() ? u"-"_s : action->text());
    // Fixes the order that the indexes below rely on: 0 opens, 1 is About, 2 is the separator and
    // 3 quits.
    ASSERT_EQ(titles, (QStringList { u"Open Oravel"_s, u"About Oravel"_s, u"-"_s, u"Quit Oravel"_s }));
    actions.at(0)->trigger();
    EXPECT_EQ(opens.size(), 1);
    actions.at(3)->trigger();
    EXPECT_EQ(quits.size(), 1);
    actions.at(1)->trigger();
    // Asking again while the window is open must leave it visible, not toggle it away.
    actions.at(1)->trigger();
    auto *about = window->findChild<QWindow *>(u"about-window"_s);
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->title(), u"About Oravel"_s);
    EXPECT_EQ(about->width(), 400);
}

TEST_F(MainWindowTest, CtrlCommaOpensOneSettingsWindowAndRaisesItAgain)
{
    onboardingDone();
    open();
    // Created together with the main window but hidden, so the lookup succeeds before anything has
    // opened it.
    auto *settingsWindow = window->findChild<QWindow *>(u"settings-window"_s);
    ASSERT_TRUE(settingsWindow);
    EXPECT_FALSE(settingsWindow->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsWindow->isVisible(); }));
    EXPECT_EQ(settingsWindow->title(), u"Settings"_s);
    EXPECT_EQ(settingsWindow->width(), 460);

    // Closing hides the window without destroying it. The same pointer is visible again after
    // reopening, and the count stays at one however often it is asked for.
    settingsWindow->close();
    QMetaObject::invokeMethod(window.get(), "openSettings");
    QMetaObject::invokeMethod(window.get(), "openSettings");
    EXPECT_TRUE(settingsWindow->isVisible());
    EXPECT_EQ(window->findChildren<QWindow *>(u"settings-window"_s).size(), 1);
}

TEST_F(MainWindowTest, SettingsOpenOverTheMainWindowOrMidScreenWhileItIsHidden)
{
    onboardingDone();
    open();
    // A known position away from the corner, so that being placed over the main window can be told
    // from a default position.
    window->setPosition(300, 120);
    auto *settingsWindow = window->findChild<QWindow *>(u"settings-window"_s);
    ASSERT_TRUE(settingsWindow);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    // Centred across; down, centred or from the main window's top when taller than it.
    const QRect main = window->geometry();
    const QRect placed = settingsWindow->geometry();
    // Two pixels of slack cover the rounding when widths are halved.
    EXPECT_LE(std::abs(placed.center().x() - main.center().x()), 2);
    // For a main window 700 high at y 120 and settings 500 high, the top should be 120 + 200 / 2 =
    // 220. Settings 800 high would give a negative difference, which max turns into 0, so the top
    // stays at 120.
    EXPECT_LE(std::abs(placed.y() - (main.y() + std::max(0, (main.height() - placed.height()) / 2))), 2)
        << placed.y() << " " << placed.height();
    // Once open it stays where the user put it.
    settingsWindow->setPosition(10, 10);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    EXPECT_EQ(settingsWindow->position(), QPoint(10, 10));

    // Closed first, because an open window keeps its position, as just checked. Hiding the main
    // window then leaves the screen as the only thing to centre on.
    settingsWindow->close();
    window->hide();
    QMetaObject::invokeMethod(window.get(), "openSettings");
    const QRect screen = settingsWindow->screen()->geometry();
    // Across, that is: a screen lower than the window puts it at the top.
    EXPECT_LE(std::abs(settingsWindow->geometry().center().x() - screen.center().x()), 2);
}

// The "Oravel" menu's entries each time it opens, as "title" or "-".
QStringList menuEntries(QObject *menu)
{
    QMetaObject::invokeMethod(menu, "open");
    QStringList entries;
    // Read after opening, because opening may rebuild the entries. Closing the menu at the end
    // makes the next call a new opening.
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        // A separator has no text property, so reading it gives an invalid value and the entry is
        // listed as a dash.
        entries.append(item && item->property("text").isValid() ? item->property("text").toString() : u"-"_s);
    }
    QMetaObject::invokeMethod(menu, "close");
    return entries;
}

// The Settings window, open, with its items found and clicked the way the main window's are.
class SettingsWindowTest : public MainWindowTest {
protected:
    // Goes from an unopened program to a visible settings window, so choices that the window
    // should show must be stored before this call.
    void openSettings()
    {
        onboardingDone();
        open();
        QMetaObject::invokeMethod(window.get(), "openSettings");
        settingsWindow = window->findChild<QQuickWindow *>(u"settings-window"_s);
        ASSERT_TRUE(settingsWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsWindow));
        settle();
    }
    [[nodiscard]] QQuickItem *settingsItem(const char *name) const
    {
        return item(name, settingsWindow->contentItem());
    }
    // Unlike click(), this does not wait for the item, so it must already be visible and laid out.
    // The helpers here settle at their end for that reason.
    void clickInSettings(const char *name)
    {
        QQuickItem *target = settingsItem(name);
        ASSERT_TRUE(target) << name;
        QTest::mouseClick(settingsWindow, Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        settle();
    }
    void typeAddress(const QString &text)
    {
        QQuickItem *field = settingsItem("backend-url");
        ASSERT_TRUE(field);
        field->forceActiveFocus();
        // Selects the current address, so the first character typed replaces it.
        QTest::keyClick(settingsWindow, Qt::Key_A, Qt::ControlModifier);
        // Separate key presses give the field each unfinished text in turn, as real typing does.
        // The conversion limits this helper to Latin-1 characters.
        for (const QChar character : text)
            QTest::keyClick(settingsWindow, character.toLatin1());
        settle();
    }

    // Not owned here: it belongs to the main window. openSettings() sets it, so the other helpers
    // need that call first.
    QQuickWindow *settingsWindow = nullptr;
};

TEST_F(SettingsWindowTest, BackendAddressIsAppliedOnlyWhenTheFieldIsCommitted)
{
    openSettings();
    // An applied address raises one message, so the count tells applying apart from typing, a
    // repeated commit and a refusal. It reaches 1 after Return and must stay there.
    QSignalSpy status(state.get(), &AppState::statusMessageChanged);
    typeAddress(u"https://staging.example.com"_s);
    EXPECT_EQ(settings->string(u"backendBaseURL"_s), std::nullopt) << "nothing while typing";
    EXPECT_TRUE(status.isEmpty());

    QTest::keyClick(settingsWindow, Qt::Key_Return);
    settle();
    EXPECT_EQ(settings->string(u"backendBaseURL"_s), u"https://staging.example.com"_s);
    EXPECT_EQ(status.size(), 1);
    settingsItem("settings-view")->forceActiveFocus();
    settle();
    EXPECT_EQ(status.size(), 1) << "leaving the field after Return changes nothing more";

    typeAddress(u"http://example.com"_s);
    settingsItem("settings-view")->forceActiveFocus(); // leaving the field commits too
    settle();
    // A plain http address for this host is refused, and the address accepted before stays in the
    // store.
    EXPECT_EQ(settings->string(u"backendBaseURL"_s), u"https://staging.example.com"_s);
    QQuickItem *refusal = settingsItem("backend-refusal");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->property("text").toString(), errorDescription(BackendAddressError::notSecure));
    EXPECT_EQ(status.size(), 1);

    // Opening the window again shows the address in use, without the refusal.
    settingsWindow->close();
    QMetaObject::invokeMethod(window.get(), "openSettings");
    settle();
    // Only visible items are found, so null means that the refusal no longer shows.
    EXPECT_FALSE(settingsItem("backend-refusal"));
    EXPECT_EQ(settingsItem("backend-url")->property("text").toString(), u"https://staging.example.com"_s);
}

TEST_F(SettingsWindowTest, PickersShowTheStoredChoicesAndTheRowsFollowTheState)
{
    // The default voice is stored but the mode is not, so the mode shows the last selected voice
    // and the picker for the default stays hidden until the mode changes.
    settings->setString(u"newReadingDefaultVoiceID"_s, u"dorin"_s);
    settings->setString(u"autoDeletePolicy"_s, u"24h"_s);
    openSettings();
    // Maps a picker that is not visible to a text of its own, so one comparison covers both
    // presence and choice.
    const auto shown = [this](const char *name) {
        QQuickItem *picker = settingsItem(name);
        return picker ? picker->property("displayText").toString() : u"(hidden)"_s;
    };
    EXPECT_EQ(shown("new-reading-voice-mode"), u"Last selected voice"_s);
    EXPECT_EQ(shown("new-reading-default-voice"), u"(hidden)"_s);
    EXPECT_EQ(shown("auto-delete"), u"After 24 hours"_s);
    EXPECT_EQ(shown("global-shortcut"), u"Ctrl+Alt+R"_s);

    // Changed through the controller and not by a click, to show that the rows follow it. The
    // voice stored at the start then appears as the default.
    controller->settings()->setNewReadingVoiceMode(u"default"_s);
    settle();
    EXPECT_EQ(shown("new-reading-voice-mode"), u"Always use a default voice"_s);
    EXPECT_EQ(shown("new-reading-default-voice"), u"Dorin"_s);

    // Nobody is signed in, so the account row offers a way in and no way out.
    EXPECT_TRUE(settingsItem("settings-create-account"));
    EXPECT_FALSE(settingsItem("settings-sign-out"));
}

TEST_F(SettingsWindowTest, TermsAndCreateAccountOpenTheirSheetsInTheSettingsWindow)
{
    openSettings();
    // Other windows have sheets with the same names, so the search starts at the settings window.
    auto *terms = settingsWindow->findChild<QObject *>(u"cloud-processing-consent"_s);
    auto *gate = settingsWindow->findChild<QObject *>(u"account-gate"_s);
    ASSERT_TRUE(terms);
    ASSERT_TRUE(gate);
    const auto opens = [](QObject *sheet) {
        return QTest::qWaitFor([sheet] { return sheet->property("opened").toBool(); }, 2000);
    };
    clickInSettings("settings-terms");
    ASSERT_TRUE(opens(terms));
    EXPECT_FALSE(state->showCloudProcessingConsent()) << "Settings shows its own sheet";
    QMetaObject::invokeMethod(terms, "close");
    // A popup stays visible while its closing transition runs. Waiting for this, and not just for
    // opened to drop, makes sure that the next click meets a sheet that is fully gone.
    ASSERT_TRUE(QTest::qWaitFor([terms] { return !terms->property("visible").toBool(); }, 2000));
    clickInSettings("settings-terms");
    ASSERT_TRUE(opens(terms)) << "it opens again after closing";
    QMetaObject::invokeMethod(terms, "close");
    ASSERT_TRUE(QTest::qWaitFor([terms] { return !terms->property("visible").toBool(); }, 2000));

    clickInSettings("settings-create-account");
    // Unlike the terms, which leave the state's flag alone, this button raises the gate in the
    // central state, and the sheet in this window opens from it.
    EXPECT_TRUE(state->showAccountGate());
    ASSERT_TRUE(opens(gate));
}

TEST_F(MainWindowTest, WithoutATrayTheAppMenuCarriesTheTrayActions)
{
    onboardingDone();
    makeState();
    int builds = 0;
    // The label changes after the first build, so the entries show which build they come from.
    // Expecting Play on the first opening also means that the list must not be built before the
    // menu opens.
    MenuActionList actions([&builds](QMenu &menu) {
        ++builds;
        menu.addAction(builds == 1 ? u"Play"_s : u"Pause"_s);
        menu.addSeparator();
        menu.addAction(u"Read Clipboard"_s);
        menu.addSeparator();
        menu.addAction(u"Settings\u2026"_s);
    });
    open({ { u"trayActions"_s, QVariant::fromValue(&actions) } });
    auto *menu = window->findChild<QObject *>(u"app-menu"_s);
    ASSERT_TRUE(menu);
    // "Settings…" is the menu's own item already.
    const QStringList own { u"-"_s, u"About Oravel"_s, u"Settings\u2026"_s, u"-"_s, u"Quit Oravel"_s };
    // Five entries are built: the first three come ahead of the menu's own five, and Settings
    // appears once, in its usual place. That makes eight in total.
    EXPECT_EQ(menuEntries(menu), QStringList({ u"Play"_s, u"-"_s, u"Read Clipboard"_s }) + own);
    // Built anew on each opening, the old entries gone.
    EXPECT_EQ(menuEntries(menu), QStringList({ u"Pause"_s, u"-"_s, u"Read Clipboard"_s }) + own);
}

TEST_F(MainWindowTest, WithATrayTheAppMenuHoldsOnlyItsOwnItems)
{
    onboardingDone();
    open();
    auto *menu = window->findChild<QObject *>(u"app-menu"_s);
    ASSERT_TRUE(menu);
    // Without tray actions the leading separator goes as well, which leaves four entries against
    // the eight of the test above.
    EXPECT_EQ(menuEntries(menu),
        (QStringList { u"About Oravel"_s, u"Settings\u2026"_s, u"-"_s, u"Quit Oravel"_s }));
}

TEST_F(MainWindowTest, QuitComesFromTheMenuAndCtrlQ)
{
    onboardingDone();
    open();
    // Qt.quit() in QML emits this engine signal, so the spy counts requests to quit.
    QSignalSpy quits(&engine, &QQmlEngine::quit);
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.size(), 1);
    auto *menu = window->findChild<QObject *>(u"app-menu"_s);
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menu, "open");
    QQuickItem *quit = nullptr;
    // Quit is the last entry, at count - 1, wherever the entries before it end.
    QMetaObject::invokeMethod(
        menu, "itemAt", Q_RETURN_ARG(QQuickItem *, quit), Q_ARG(int, menu->property("count").toInt() - 1));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->property("text").toString(), u"Quit Oravel"_s);
    // Emits the entry's own signal by name, which stands for choosing it without a click.
    QMetaObject::invokeMethod(quit, "triggered");
    EXPECT_EQ(quits.size(), 2);
}

// The tray popover of the window, opened as a click on the icon opens it.
class MenuBarPopoverTest : public MainWindowTest {
protected:
    // A compositor runs or not as `composited` says.
    void openPopover(const QRect &trayGeometry = {}, bool composited = false)
    {
        popover = window->findChild<QQuickWindow *>(u"menu-bar-popover"_s);
        ASSERT_TRUE(popover);
        // The compositor flag is captured by value, because the parameter ends with this call
        // while the callback can be asked again later. The clock reads the member, so a test moves
        // time by changing it.
        tray.emplace(
            *popover, [composited] { return composited; }, [this] { return now; });
        tray->toggle(trayGeometry);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        settle();
    }
    [[nodiscard]] bool popoverShows(const char *name) const
    {
        return item(name, popover->contentItem()) != nullptr;
    }
    // A missing or hidden item gives an empty text, so comparing with an expected text checks that
    // it shows as well.
    [[nodiscard]] QString popoverText(const char *name, const char *property = "text") const
    {
        QQuickItem *found = item(name, popover->contentItem());
        return found ? found->property(property).toString() : QString();
    }

    QQuickWindow *popover = nullptr;
    // The popover's time, moved on by the tests.
    std::chrono::steady_clock::time_point now;
    // Optional, because it can be built only once the popover is found. As a member of the derived
    // fixture it is destroyed before the base releases the window that owns the popover.
    std::optional<TrayPopover> tray;
};

TEST_F(MenuBarPopoverTest, PlayerBarTakesTheVoicePickerOnceThePlayerHoldsAReading)
{
    storeTwo();
    onboardingDone();
    makeState();
    storeConsent();
    // Leaves the player empty, so the popover can first be seen without its bar. The consent
    // stored above lets the reading below start without being held for the terms.
    state->homePlayback().pending = false;
    open();
    const QRect screen = window->screen()->availableGeometry();
    // An icon on a bottom panel: the popover grows upwards as the bar appears.
    const QRect icon(screen.center().x(), screen.bottom() - 20, 20, 20);
    openPopover(icon);
    ASSERT_FALSE(state->player().session());
    EXPECT_TRUE(popoverShows("brand-wordmark"));
    EXPECT_EQ(popoverText("settings-link"), u"Settings"_s);
    EXPECT_TRUE(popoverShows("persistent-drop-zone"));
    EXPECT_EQ(popoverText("read-clipboard"), u"Read Clipboard"_s);
    EXPECT_EQ(popoverText("enhance-caption"), u"Enhance On"_s);
    EXPECT_EQ(popoverText("menu-bar-voice-picker", "labelText"), u"Voice: Glimra"_s);
    EXPECT_FALSE(popoverShows("menu-bar-player"));
    EXPECT_EQ(popover->width(), 340);
    const int emptyHeight = popover->height();

    state->playReading(state->sessions().first(), 0, false);
    settle();
    ASSERT_TRUE(state->player().session());
    EXPECT_FALSE(popoverShows("menu-bar-voice-picker"));
    // The bar becomes the root of the next search, which shows that the voice picker sits inside
    // it and not elsewhere in the popover.
    QQuickItem *bar = item("menu-bar-player", popover->contentItem());
    ASSERT_TRUE(bar);
    EXPECT_TRUE(item("voice-picker", bar)) << "the bar carries the one voice picker";
    EXPECT_EQ(popover->width(), 340);
    // The window takes its new size a little after the bar appears, hence the wait before the
    // position is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover->height() > emptyHeight; }));
    EXPECT_TRUE(screen.contains(popover->geometry()));
    EXPECT_LT(popover->geometry().bottom(), icon.top()) << "kept above the icon as it grew";
}

TEST_F(MenuBarPopoverTest, SignInSheetShowsOverThePopoverWhileTheGateAsks)
{
    onboardingDone();
    open();
    openPopover();
    auto *sheet = popover->findChild<QObject *>(u"account-gate"_s);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->property("opened").toBool());

    // A studio voice from the popover's own picker, signed out.
    click("menu-bar-voice-picker", popover->contentItem());
    // This entry can be found only after the click above has opened the picker.
    click("voice-selka", popover->contentItem());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
    EXPECT_TRUE(state->showAccountGate());
    // The sheet is wider than the usual 340, so the window has to widen while it is open or the
    // sheet would be cut off.
    EXPECT_GE(popover->width(), sheet->property("width").toInt()) << "the window holds the whole sheet";

    click("account-gate-not-now", popover->contentItem());
    EXPECT_FALSE(state->showAccountGate());
    // Measured only after the sheet has gone completely, when the window should be back at 340.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_EQ(popover->width(), 340);
}

TEST_F(MenuBarPopoverTest, SettingsLinkOpensTheSettingsWindowInItsPlace)
{
    onboardingDone();
    open();
    openPopover();
    click("settings-link", popover->contentItem());
    auto *settingsWindow = window->findChild<QWindow *>(u"settings-window"_s);
    ASSERT_TRUE(settingsWindow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settingsWindow->isVisible(); }));
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(MenuBarPopoverTest, EscapeLosingFocusAndASecondClickCloseIt)
{
    onboardingDone();
    open();
    openPopover();
    // Being exposed is not enough here, as the Escape key and the later loss of focus both need
    // the popover to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(popover));
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover->isVisible(); }));
    // The icon's own click, which took the focus and so closed it.
    tray->toggle({});
    // The test's clock has not moved since the popover closed, so this toggle is taken for the
    // click that closed it and must not open it again.
    EXPECT_FALSE(popover->isVisible());

    // Past the moment in which the icon's own click closed it.
    now += 400ms;
    // The clock is now 400 ms on, so the same call opens the popover, and the test did not have to
    // sleep.
    tray->toggle({});
    ASSERT_TRUE(QTest::qWaitForWindowActive(popover));
    // Activating the main window takes the focus away, as a click outside the popover would.
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover->isVisible(); }));

    now += 400ms;
    tray->toggle({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // This time the popover is still open when the toggle arrives, so the toggle itself closes it.
    tray->toggle({});
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(MenuBarPopoverTest, ShadowEdgeIsDecidedAtEachOpeningAroundThePlacedCard)
{
    onboardingDone();
    open();
    const QRect screen = window->screen()->availableGeometry();
    const QRect icon(screen.center().x(), screen.bottom() - 20, 20, 20);
    // The callback below captures this by reference, so a later change is seen at the next
    // opening. openPopover() would fix the value, which is why this test builds its own tray.
    bool compositorRuns = true;
    popover = window->findChild<QQuickWindow *>(u"menu-bar-popover"_s);
    ASSERT_TRUE(popover);
    tray.emplace(
        *popover, [&] { return compositorRuns; }, [this] { return now; });
    tray->toggle(icon);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    const int margin = popover->property("shadowMargin").toInt();
    ASSERT_GT(margin, 0);
    // Removes the shadow on all four sides: a window 380 wide with a margin of 20 leaves 380 - 2 *
    // 20 = 340 for the card.
    const QRect card = popover->geometry().marginsRemoved({ margin, margin, margin, margin });
    EXPECT_EQ(card.width(), 340);
    EXPECT_TRUE(screen.contains(card));
    EXPECT_LT(card.bottom(), icon.top()) << "the card, not its shadow, sits beside the icon";

    // The compositor stopped while the popover was closed.
    tray->toggle(icon);
    // Moves past the moment in which a toggle right after closing is ignored; otherwise the next
    // one might not open the popover.
    now += 400ms;
    compositorRuns = false;
    tray->toggle(icon);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    EXPECT_EQ(popover->property("shadowMargin").toInt(), 0);
    EXPECT_EQ(popover->width(), 340);
    // Without a margin the window is the card, so its bottom must lie where the card's bottom was
    // before, not a margin higher or lower.
    EXPECT_EQ(popover->geometry().bottom(), card.bottom());
}

// The popover's edge against the desktop, as its pixels show. The theme's card
// border runs all round; where a compositor runs the corners are rounded over a
// soft shadow that fades outwards; where none runs the transparent edge would
// be black, so the window is the card, opaque, with square corners. The sign-in
// sheet takes the same card instead of sitting in a dimmed band of its own.
struct PopoverEdge {
    const char *name;
    bool composited;
    bool signingIn;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const PopoverEdge &edge, std::ostream *out)
{
    *out << edge.name;
}

class PopoverEdgeTest : public MenuBarPopoverTest, public testing::WithParamInterface<PopoverEdge> {
protected:
    // The popover as drawn, with its transparent pixels, which the window's
    // own grab fills in.
    [[nodiscard]] QImage drawn() const
    {
        // The grab finishes later, and the shared result has to stay alive until then. If it can't
        // start or runs out of time, the caller gets a null image and asserts on it.
        const QSharedPointer<QQuickItemGrabResult> result = popover->contentItem()->grabToImage();
        if (!result || !QTest::qWaitFor([&] { return !result->image().isNull(); }))
            return {};
        return result->image();
    }
};

TEST_P(PopoverEdgeTest, CardBorderAllRoundAndAShadowOnlyWhereACompositorRuns)
{
    const PopoverEdge &edge = GetParam();
    onboardingDone();
    open();
    openPopover({}, edge.composited);
    if (edge.signingIn) {
        // Raises the gate directly in the state; the popover's sheet follows the flag, whatever
        // raised it.
        state->setShowAccountGate(true);
        auto *sheet = popover->findChild<QObject *>(u"account-gate"_s);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
        settle();
    }
    const QImage image = drawn();
    ASSERT_FALSE(image.isNull());
    const int margin = popover->property("shadowMargin").toInt();
    EXPECT_EQ(margin > 0, edge.composited);
    const QRect card = image.rect().marginsRemoved({ margin, margin, margin, margin });
    EXPECT_EQ(card.width(), edge.signingIn ? 360 : 340);
    // fromRgba keeps the pixel's alpha, which the shadow checks need. Building a QColor straight
    // from the value would make it opaque.
    const auto colour = [&](QPoint at) { return QColor::fromRgba(image.pixel(at)); };

    const QPoint middle = card.center();
    // Pairs the middle of each side with a one-pixel step towards the inside. The middles stay
    // clear of the rounded corners, so the same colours are expected with and without a
    // compositor.
    const std::pair<QPoint, QPoint> edges[] = {
        { { middle.x(), card.top() }, { 0, 1 } },
        { { middle.x(), card.bottom() }, { 0, -1 } },
        { { card.left(), middle.y() }, { 1, 0 } },
        { { card.right(), middle.y() }, { -1, 0 } },
    };
    for (const auto &[onEdge, inwards] : edges) {
        EXPECT_EQ(colour(onEdge), theme.border()) << onEdge.x() << "," << onEdge.y();
        EXPECT_EQ(colour(onEdge + inwards), theme.background()) << "inside the border, undimmed";
        // Eight steps inwards, for the top side a point 8 pixels below the border. A dimmed band
        // left around the sign-in sheet would change the colour there.
        EXPECT_EQ(colour(onEdge + 8 * inwards), theme.background()) << "no band round the sheet";
    }

    const QPoint corners[] = { card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight() };
    for (const QPoint corner : corners) {
        // A rounded outline leaves the card's corner pixel outside, where the shadow is not fully
        // opaque. A square card draws its border right into the corner.
        if (edge.composited)
            EXPECT_LT(colour(corner).alpha(), 255)
                << "rounded: the shadow shows at " << corner.x() << "," << corner.y();
        else
            EXPECT_EQ(colour(corner), theme.border()) << "square at " << corner.x() << "," << corner.y();
    }
    if (edge.composited) {
        EXPECT_EQ(colour({ 0, 0 }).alpha(), 0);
        // Samples the shadow 2 pixels below the card and again 2 pixels before the margin ends, so
        // at 2 and 18 for a margin of 20. The first must be denser and the second still visible.
        const int near = colour({ middle.x(), card.bottom() + 2 }).alpha();
        const int far = colour({ middle.x(), card.bottom() + margin - 2 }).alpha();
        EXPECT_GT(near, far) << "fading outwards";
        EXPECT_GT(far, 0);
    }
}

// The four cases are the combinations of the two flags, so the signing-in sheet is checked with
// and without a shadow.
INSTANTIATE_TEST_SUITE_P(CompositedOrNot, PopoverEdgeTest,
    testing::Values(PopoverEdge { "no compositor", false, false },
        PopoverEdge { "no compositor, signing in", false, true }, PopoverEdge { "compositor", true, false },
        PopoverEdge { "compositor, signing in", true, true }),
    [](const testing::TestParamInfo<PopoverEdge> &info) {
        // Test names may not contain spaces or commas, so they are put together from the flags:
        // the second case becomes OpaqueSigningIn and the third Composited.
        return std::string(info.param.composited ? "Composited" : "Opaque")
            + (info.param.signingIn ? "SigningIn" : "");
    });

// A sign-in started in the popover's or the Settings window's sheet, against
// a fake identity provider: whichever sheet is on screen when the browser's
// callback arrives shows its progress and its error, and only one sheet shows.
class SignInElsewhereTest : public MenuBarPopoverTest, public testing::WithParamInterface<bool> {
protected:
    [[nodiscard]] bool fromPopover() const { return GetParam(); }
    [[nodiscard]] QList<QObject *> openSheets() const
    {
        QList<QObject *> opened;
        // The windows have a sheet each under the same name, and they hang below the main window
        // in the object tree, so one search from there reaches them.
        for (QObject *sheet : window->findChildren<QObject *>(u"account-gate"_s)) {
            if (sheet->property("opened").toBool())
                opened.append(sheet);
        }
        return opened;
    }
    // The one sheet on screen, once it is in `expected`.
    QObject *sheetIn(QWindow *expected) const
    {
        // Polls until exactly one sheet is open and lies in the expected window. Each poll sets
        // the result anew, so two open sheets, or one in another window, give null when time runs
        // out.
        QObject *found = nullptr;
        std::ignore = QTest::qWaitFor([&] {
            const QList<QObject *> opened = openSheets();
            // A popup is not an item itself; its content item tells in which window it is drawn.
            const auto *content = opened.size() == 1
                ? opened.first()->property("contentItem").value<QQuickItem *>()
                : nullptr;
            found = content && content->window() == expected ? opened.first() : nullptr;
            return found != nullptr;
        });
        return found;
    }
    [[nodiscard]] QQuickItem *inSheet(QObject *sheet, const char *name) const
    {
        // Starts inside the given sheet, because the sheets of the other windows hold items with
        // the same names.
        return item(name, sheet->property("contentItem").value<QQuickItem *>());
    }

    ScriptedHttpServer server;
};

TEST_P(SignInElsewhereTest, ProgressAndErrorShowInTheOneSheetOnScreen)
{
    // open() creates the state, so the fake provider's address and client ID must be in the store
    // before it.
    settings->setString(QLatin1String(AppConfig::identityProviderURLKey), server.baseUrl().toString());
    settings->setString(
        QLatin1String(AppConfig::identityProviderClientIDKey), u"client_01HV8Z3K5QW2N7RXJ4M9TBCDEF"_s);
    ScriptedHttpServer::Response refused = ScriptedHttpServer::Response::json(500, QByteArray("{}"));
    // Holds the answer back for 600 ms, which leaves time to see the progress between the callback
    // and the failure.
    refused.headDelay = std::chrono::milliseconds(600);
    server.enqueue("/user_management/authenticate", refused);
    onboardingDone();
    open();
    QWindow *origin = nullptr;
    // The gate is reached in two ways: a locked voice chosen while the popover is open, or the
    // button in Settings. The origin records the window in which the sheet has to appear.
    if (fromPopover()) {
        openPopover();
        origin = popover;
        state->chooseVoiceID(u"selka"_s);
    } else {
        QMetaObject::invokeMethod(window.get(), "openSettings");
        auto *settingsWindow = window->findChild<QQuickWindow *>(u"settings-window"_s);
        ASSERT_TRUE(settingsWindow);
        ASSERT_TRUE(QTest::qWaitForWindowActive(settingsWindow));
        origin = settingsWindow;
        click("settings-create-account", settingsWindow->contentItem());
    }
    ASSERT_TRUE(state->showAccountGate());
    QObject *started = sheetIn(origin);
    ASSERT_TRUE(started) << "one sheet, in the window that asked";
    click("account-gate-google", started->property("contentItem").value<QQuickItem *>());
    // Here opened is the fixture's list of URLs handed to the browser, not the local list of
    // sheets in openSheets(). The callback below is built from its last entry.
    ASSERT_EQ(opened.size(), 1) << "the browser was asked to open the sign-in page";

    // The browser takes the focus: the popover hides, Settings stays.
    if (fromPopover())
        popover->hide();
    // A hidden popover can't show its sheet, so the running sign-in must move to the main
    // window's. One started in Settings stays where it is.
    QWindow *onScreen = fromPopover() ? window.get() : origin;
    QObject *sheet = sheetIn(onScreen);
    ASSERT_TRUE(sheet) << "one sheet, on screen";
    EXPECT_TRUE(inSheet(sheet, "account-gate-cancel"));
    EXPECT_TRUE(inSheet(sheet, "account-gate-progress"));
    // The button stays visible, as otherwise it would not be found, but can't be used while the
    // sign-in runs; the cancel button is the way out.
    EXPECT_FALSE(inSheet(sheet, "account-gate-not-now")->isEnabled());

    // The callback, handed over as the session bus hands it, brings the main window forward.
    const QString stateValue = QUrlQuery(opened.last()).queryItemValue(u"state"_s);
    // The state value comes from the URL the browser was given, since a callback has to carry it
    // to be matched to the sign-in in progress. The code itself can be anything, as the server
    // refuses the exchange.
    AppDelegate(*state).handleSchemeURL(u"oravel://auth/callback?code=C&state="_s + stateValue);
    window->raise();
    window->requestActivate();
    settle();
    // Bringing the main window forward must not pull the sheet over to it when the sign-in began
    // in Settings.
    EXPECT_EQ(sheetIn(onScreen), sheet);
    EXPECT_TRUE(inSheet(sheet, "account-gate-cancel")) << "the code is being exchanged";

    ASSERT_TRUE(QTest::qWaitFor([&] { return inSheet(sheet, "account-gate-error") != nullptr; }, 5000));
    EXPECT_EQ(inSheet(sheet, "account-gate-error")->property("text").toString(),
        u"Unexpected response from the sign-in service."_s);
    // After the failure the sheet is ready for another attempt: cancel is gone, the provider's
    // button works again and the gate stays raised, with nobody signed in.
    EXPECT_FALSE(inSheet(sheet, "account-gate-cancel"));
    EXPECT_TRUE(inSheet(sheet, "account-gate-google")->isEnabled());
    EXPECT_EQ(openSheets(), QList<QObject *> { sheet });
    EXPECT_TRUE(state->showAccountGate());
    EXPECT_FALSE(state->auth().isSignedIn());
}

INSTANTIATE_TEST_SUITE_P(Origins, SignInElsewhereTest, testing::Values(true, false),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "FromThePopover" : "FromSettings"; });

} // namespace
} // namespace oravel::test
