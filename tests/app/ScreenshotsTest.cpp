/*
 * Each case runs once per value of a bool parameter, true for the dark scheme and false for the
 * light one. SetUp picks the output folder, puts the scheme on the fake desktop, starts recording
 * messages and builds the state. A case then stores what it needs, opens the main window, brings
 * it or one of its child windows into a situation and hands that window to a capture helper. What
 * the window should find at its start is stored before open(). TearDown puts the message handler
 * back and judges what was recorded.
 */
#include "MainWindowFixture.h"
#include "model/AppConfig.h"
#include "model/TextPipeline.h"
#include "ui/TrayPopover.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <string>

// Renders the program's windows in both colour schemes to PNG files, bound
// to the central state and the player over fakes, the objects the program
// binds: `make screenshots` keeps them in ORAVEL_SCREENSHOTS_DIR; run as a
// test they go to a temporary folder. A QML warning or error printed while
// rendering fails the test.

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// Kept outside the fixture because Qt's message handler is a plain function that gets no pointer
// to a test object. SetUp empties it, so one case can't fail over another's messages.
QStringList qmlMessages;
// The handler that was installed before the case; TearDown puts it back.
QtMessageHandler passOn = nullptr;

// A message counts when either its category or its text points to QML. A warning in category
// "qt.qml.binding" matches by prefix, while one in another category that reads "Main.qml:12: ..."
// matches by its text.
void recordQmlMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message context can carry a null category; it is read as an empty one, which matches none
    // of the names below.
    const QByteArrayView category(context.category ? context.category : "");
    if (type != QtDebugMsg && type != QtInfoMsg
        && (category.startsWith("qt.qml") || category == "qml" || category == "js"
            || message.contains(u".qml:"_s) || message.startsWith(u"QML "_s)))
        qmlMessages.append(message);
    // Recorded or not, the message still goes to the earlier handler, so the test log stays
    // complete.
    passOn(type, context, message);
}

// Stored audio for every sentence decodes to two seconds of silence, so a
// reading plays without the backend.
std::expected<AudioBuffer, PlaybackAudioFormat::Failure> silence(const QString &)
{
    // 2000 samples at 1000 a second give the two seconds that stored() writes as each sentence's
    // duration. Change one and the other has to follow.
    return AudioBuffer { .sampleRate = 1000,
        .channels = { std::vector<float>(2000), std::vector<float>(2000) } };
}

// Holds a heading, a plain line, a list, a table and a paragraph, so a single reading shows each
// of these layouts. The playing case seeks to the table by position, so lines added above it shift
// that position.
const QString weekendPlans
    = u"# Weekend plans\n"
      "A short trip to the coast, with a few things to settle before Friday.\n"
      "- Book the ferry for Friday morning.\n"
      "- Pack the rain jackets.\n"
      "- Ask Sam about the bikes.\n"
      "| Day | High |\n"
      "| --- | --- |\n"
      "| Friday | 18°C |\n"
      "| Saturday | 21°C |\n"
      "Saturday looks like the best day for the long walk along the cliffs. "
      "The path from the harbour climbs for an hour before it levels out above the bay."_s;

class Screenshots : public MainWindowFixture, public testing::WithParamInterface<bool> {
protected:
    // The order matters: the scheme, the recorder, the decoder and the onboarding version are all
    // in place before makeState(), so messages printed while the state is built are recorded too.
    void SetUp() override
    {
        // An unset variable and an empty one both lead to the temporary folder.
        const QString wanted = qEnvironmentVariable("ORAVEL_SCREENSHOTS_DIR");
        folder = wanted.isEmpty() ? scratch.path() : wanted;
        ASSERT_TRUE(QDir().mkpath(folder));
        // In the desktop's colour-scheme setting 1 asks for dark and 2 for light.
        desktop.applySetting(u"org.freedesktop.appearance"_s, u"color-scheme"_s, GetParam() ? 1u : 2u);
        // Stops the case here if the theme didn't follow, since the pictures would otherwise be
        // saved under the wrong scheme's name.
        ASSERT_EQ(theme.isDark(), GetParam());
        qmlMessages.clear();
        passOn = qInstallMessageHandler(recordQmlMessages);
        decode = silence;
        // Marks the current onboarding as seen. OnboardingPages removes this setting again to get
        // the onboarding window.
        settings->setString(u"macOnboardingVersion"_s, QLatin1String(AppState::onboardingVersion));
        makeState();
    }
    void TearDown() override
    {
        // Restored before the check, so nothing printed later is added to the list.
        qInstallMessageHandler(passOn);
        EXPECT_TRUE(qmlMessages.isEmpty()) << qmlMessages.join(u"\n"_s).toStdString();
    }

    // A stored reading with audio for each of its slots.
    ListeningSession stored(int n, const QString &title, const QString &source, const QString &text)
    {
        // EXPECT is used here because ASSERT returns without a value, which a function returning a
        // session can't do.
        auto made = TextPipeline::makeSession(title, source, text);
        EXPECT_TRUE(made);
        ListeningSession session = *made;
        session.id = readingID(n);
        // Ten minutes further back for each number: reading 1 is 10 minutes old and reading 3 is
        // 30, which gives the readings a fixed order by time.
        session.createdAt = QDateTime::currentDateTimeUtc().addSecs(-600 * n);
        session.lastPlayedAt = session.createdAt;
        for (qsizetype i = 0; i < session.sentences.size(); ++i) {
            // The bytes are no real audio; the decoder set in SetUp ignores what it is given and
            // returns silence. The file name and duration must be in the session before it is
            // saved below.
            session.sentences[i].audioFileName = store.writeAudio("audio", session.id, i);
            session.sentences[i].durationSeconds = 2;
        }
        EXPECT_TRUE(store.save(session));
        return session;
    }

    // Gives the library a clipboard text, a document and a web page as sources. Only the first
    // reading is kept in the member, for playReading() to play, so this has to run before
    // playReading().
    void storeLibrary()
    {
        reading = stored(1, u"Weekend plans"_s, u"Clipboard"_s, weekendPlans);
        stored(2, u"Quarterly report.pdf"_s, u"/home/ada/Documents/Quarterly report.pdf"_s,
            u"Revenue grew in every region."_s);
        stored(3, u"The long walk"_s, u"https://example.com/walk"_s, u"The cliffs are best at dawn."_s);
    }

    void playReading()
    {
        state->playReading(reading, 0, true);
        // Waits for playback past its buffering, so that the picture shows a reading that is
        // really playing.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return state->player().isPlaying() && !state->player().isBuffering(); }, 5000));
        settle();
    }

    void openMenu(const char *owner)
    {
        QQuickItem *button = item(owner);
        ASSERT_TRUE(button) << owner;
        // The popup is reached through the button's "menu" property and driven by property and
        // method names, so no C++ type for it is needed.
        QObject *popup = button->property("menu").value<QObject *>();
        ASSERT_TRUE(popup) << owner;
        // The popup's y is set by hand before it opens, one button height down, as for a menu that
        // hangs below its button.
        popup->setProperty("y", button->height());
        ASSERT_TRUE(QMetaObject::invokeMethod(popup, "open"));
        // A Qt Quick popup reports opened only once its enter transition has finished, so a
        // picture taken after this can't catch it half faded in.
        ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 2000));
    }

    static void waitUntilSettled(QQuickWindow &shown)
    {
        // Delivers the events already queued first, so that changes made just before the call
        // count when the window is asked whether it is settled.
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return isSettled(shown); }, 2000));
    }

    // Grabs the window and writes <name>-<scheme>.png.
    void capture(QQuickWindow &shown, const char *name)
    {
        waitUntilSettled(shown);
        const QImage image = shown.grabWindow();
        // A window that failed to draw gives one colour or very few. The check doesn't end the
        // helper, so the picture is still written and can be looked at.
        EXPECT_GT(distinctColours(image), 8) << name << " looks blank";
        // The name "home" becomes home-dark.png or home-light.png. Names must differ between
        // captures, or the later picture replaces the earlier one.
        const QString file = QDir(folder).filePath(
            QString::fromLatin1(name) + (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }

    // Looks at every seventh pixel of every seventh row, about one in 49, which is enough to tell
    // a drawn window from a blank one. An image of 700 by 490 takes 100 times 70, or 7000 lookups
    // instead of 343000. A null image gives 0.
    static int distinctColours(const QImage &image)
    {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7)
                seen.insert(image.pixel(x, y));
        }
        return int(seen.size());
    }

    // The popover as drawn, transparent edge and all, on a plain desktop a
    // little larger than it, as <name>-<scheme>.png.
    void captureOnDesktop(QQuickWindow &popover, const char *name)
    {
        waitUntilSettled(popover);
        // Grabbing the content item keeps its transparency for painting over the backdrop below.
        // The grab is asynchronous: the result comes back at once, but its image stays null until
        // the scene has been rendered, hence the wait.
        const QSharedPointer<QQuickItemGrabResult> result = popover.contentItem()->grabToImage();
        ASSERT_TRUE(result);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !result->image().isNull(); }, 2000)) << name;
        constexpr int around = 24;
        // Adds 24 pixels on each side, so a grab of 300 by 400 lands on an image of 348 by 448.
        // The format has no alpha, so the transparent edge is blended into the backdrop. This
        // local image hides the fixture's desktop of the same name.
        QImage desktop(result->image().size() + QSize(2 * around, 2 * around), QImage::Format_RGB32);
        desktop.fill(GetParam() ? QColor(44, 48, 56) : QColor(196, 202, 210));
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is saved.
        QPainter(&desktop).drawImage(around, around, result->image());
        const QString file = QDir(folder).filePath(
            QString::fromLatin1(name) + (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
        EXPECT_TRUE(desktop.save(file)) << file.toStdString();
    }

    // The tray popover, opened as a click on an icon whose place is unknown
    // opens it, where a compositor runs or not.
    QQuickWindow &openPopover(bool composited = false)
    {
        auto *popover = window->findChild<QQuickWindow *>(u"menu-bar-popover"_s);
        EXPECT_TRUE(popover);
        // Replaces the controller of an earlier call, which lets one case open the popover with
        // both compositor answers. The flag is captured by value because the callable outlives
        // this call's parameter.
        tray.emplace(*popover, [composited] { return composited; });
        // Expects a hidden popover; a case that opens it twice hides it in between.
        tray->toggle({});
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover));
        settle();
        return *popover;
    }

    // Deleted with the fixture, along with the pictures written into it.
    QTemporaryDir scratch;
    QString folder;
    // Optional because the popover it refers to exists only once the window is open. As a member
    // of the derived class it is destroyed before the base fixture's window, which holds that
    // popover.
    std::optional<TrayPopover> tray;
    ListeningSession reading;
};

TEST_P(Screenshots, HomeWithTheRecentList)
{
    storeLibrary();
    open();
    item("main-window-view")->setProperty("sidebarShown", true);
    capture(*window, "home");
}

TEST_P(Screenshots, ReadingPlayingWithATableAndAList)
{
    storeLibrary();
    // With consent stored the reading can simply play; HeldReadingWithRecoveryAndTheConsentSheet
    // leaves this out to bring up the consent sheet.
    storeConsent();
    open();
    item("main-window-view")->setProperty("sidebarShown", true);
    playReading();
    state->player().seek(5); // the table
    settle();
    capture(*window, "reading-playing");
    openMenu("voice-picker");
    capture(*window, "voice-menu");
}

TEST_P(Screenshots, SpeedMenuOpen)
{
    storeLibrary();
    storeConsent();
    open();
    playReading();
    openMenu("speed-menu");
    capture(*window, "speed-menu");
}

TEST_P(Screenshots, ImportInProgress)
{
    QTcpServer silentPage; // accepts the page request and never answers
    // Without a port argument the system picks a free one, which the link below asks for. The
    // server lives to the end of the case, so the import is still waiting when the picture is
    // taken.
    ASSERT_TRUE(silentPage.listen(QHostAddress::LocalHost));
    open();
    state->openLink(QUrl(u"http://127.0.0.1:%1/article"_s.arg(silentPage.serverPort())));
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->importActivity().isActive(); }, 5000));
    capture(*window, "import");
}

TEST_P(Screenshots, HeldReadingWithRecoveryAndTheConsentSheet)
{
    storeLibrary();
    open();
    // No consent was stored, so starting this text raises the consent sheet instead of playing.
    state->startReading(weekendPlans, u"Clipboard"_s);
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->showCloudProcessingConsent(); }, 10000));
    QObject *sheet = window->findChild<QObject *>(u"cloud-processing-consent"_s);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([sheet] { return sheet->property("opened").toBool(); }, 2000));
    // Sets the sheet's property directly to show its variant for a changed scope.
    sheet->setProperty("scopeChanged", true);
    capture(*window, "consent-sheet");
    // The sheet closes before the error is set, so that the second picture shows the player
    // without the sheet over it.
    state->setShowCloudProcessingConsent(false);
    state->setStatusMessage(u"Couldn\u2019t open that drop."_s);
    settle();
    capture(*window, "player-error");
}

// The sign-in sheet idle, working on Google, and after the sign-in timed out.
TEST_P(Screenshots, AccountGateSheet)
{
    // Stored before open(), ahead of the sign-in that starts further down.
    settings->setString(
        QLatin1String(AppConfig::identityProviderClientIDKey), u"client_01HV8Z3K5QW2N7RXJ4M9TBCDEF"_s);
    open();
    state->setShowAccountGate(true);
    QObject *sheet = window->findChild<QObject *>(u"account-gate"_s);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([sheet] { return sheet->property("opened").toBool(); }, 2000));
    capture(*window, "account-gate");
    state->beginSignIn(u"google"_s);
    settle();
    capture(*window, "account-gate-working");
    // Moves the fake clock to the time limit, so the timeout shows without really waiting for it.
    clock->advance(AuthStore::webAuthTimeout);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !state->signInError().isEmpty(); }, 2000));
    capture(*window, "account-gate-timed-out");
}

TEST_P(Screenshots, TrayPopoverEmptyWithAReadingAndSigningIn)
{
    storeLibrary();
    storeConsent();
    state->homePlayback().pending = false;
    open();
    QQuickWindow &popover = openPopover();
    // The popover stays open through all three pictures while the state changes beneath it, so
    // this one has to be taken before anything plays.
    capture(popover, "popover");
    playReading();
    capture(popover, "popover-reading");
    state->setShowAccountGate(true);
    // Searched from the popover downwards, so that the sheet found belongs to this window and not
    // to the main one.
    QObject *sheet = popover.findChild<QObject *>(u"account-gate"_s);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([sheet] { return sheet->property("opened").toBool(); }, 2000));
    settle();
    capture(popover, "popover-account-gate");
}

// The popover and its sign-in sheet against the desktop: the card's border
// and square corners without a compositor, rounded corners over a shadow
// with one.
TEST_P(Screenshots, TrayPopoverEdgeWithAndWithoutACompositor)
{
    open();
    for (const bool composited : { false, true }) {
        // Keeps the two rounds apart: popover-edge-dark.png without a compositor and
        // popover-edge-composited-dark.png with one.
        const std::string suffix = composited ? "-composited" : "";
        QQuickWindow &popover = openPopover(composited);
        captureOnDesktop(popover, ("popover-edge" + suffix).c_str());
        state->setShowAccountGate(true);
        QObject *sheet = popover.findChild<QObject *>(u"account-gate"_s);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitFor([sheet] { return sheet->property("opened").toBool(); }, 2000));
        settle();
        captureOnDesktop(popover, ("popover-account-gate-edge" + suffix).c_str());
        // Closes the sheet and hides the popover, so that the second round opens it afresh and
        // starts without a sheet.
        state->setShowAccountGate(false);
        popover.hide();
        settle();
    }
}

// Keyboard focus, as Tab gives it, on a button, a Recent row and a switch.
TEST_P(Screenshots, KeyboardFocus)
{
    storeLibrary();
    state->homePlayback().pending = false;
    open();
    item("main-window-view")->setProperty("sidebarShown", true);
    settle();
    const auto focus = [this](QQuickItem *target) {
        ASSERT_TRUE(target);
        // The reason matters: Qt Quick Controls sets visualFocus only for focus that came from the
        // keyboard, so without a key reason the focus ring would be missing.
        target->forceActiveFocus(Qt::TabFocusReason);
        settle();
        EXPECT_TRUE(target->property("visualFocus").toBool());
    };
    focus(item("read-clipboard"));
    capture(*window, "focus-button");
    focus(item("session-open"));
    capture(*window, "focus-row");

    QMetaObject::invokeMethod(window.get(), "openSettings");
    auto *settingsWindow = window->findChild<QQuickWindow *>(u"settings-window"_s);
    ASSERT_TRUE(settingsWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsWindow));
    // The second argument starts the search in the Settings window, a separate window with its own
    // item tree.
    focus(item("settings-enhance", settingsWindow->contentItem()));
    capture(*settingsWindow, "focus-switch");
}

TEST_P(Screenshots, OnboardingPages)
{
    // SetUp built its state with the onboarding marked as seen, so the setting is removed and the
    // state built again before the window opens.
    settings->remove(u"macOnboardingVersion"_s);
    makeState();
    open();
    auto *onboarding = window->findChild<QQuickWindow *>(u"onboarding-window"_s);
    ASSERT_TRUE(onboarding);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(onboarding));
    // Pages count from 0 and file names from 1, so page 0 is saved as onboarding-1.
    for (int page = 0; page < 3; ++page) {
        controller->onboarding()->goTo(page);
        capture(*onboarding, QByteArray("onboarding-" + QByteArray::number(page + 1)).constData());
    }
}

TEST_P(Screenshots, AboutWindow)
{
    open();
    QMetaObject::invokeMethod(window.get(), "openAbout");
    auto *about = window->findChild<QQuickWindow *>(u"about-window"_s);
    ASSERT_TRUE(about);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    capture(*about, "about");
}

// The Settings window at its full height, so every section shows, or with a list open.
struct SettingsShot {
    const char *name;
    bool signedIn;
    // What the fake key grabber answers when the shortcut is registered; inUse brings up the
    // warning.
    KeyGrabber::Result grab;
    bool defaultVoiceMode = false;
    // The system voice reading after a cloud failure, and a refused address typed.
    bool fallbackAndRefusal = false;
    // The default voice's list open.
    bool voiceListOpen = false;
};

TEST_P(Screenshots, SettingsWindow)
{
    // The keyboard settings button shows on a desktop that has them.
    const std::optional<QByteArray> desktopBefore = qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP")
        ? std::optional(qgetenv("XDG_CURRENT_DESKTOP"))
        : std::nullopt;
    // Set before the first makeState() in the loop, so that each shot is built as on this desktop.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    // Runs on every way out, including a failed ASSERT. It tells an unset variable from an empty
    // one and removes it again if it wasn't there before.
    const auto restore = qScopeGuard([&desktopBefore] {
        if (desktopBefore)
            qputenv("XDG_CURRENT_DESKTOP", *desktopBefore);
        else
            qunsetenv("XDG_CURRENT_DESKTOP");
    });
    using Grab = KeyGrabber::Result;
    // The values stand in the order of the fields: the last row is signed out, with the default
    // voice mode on, no fallback and the list open.
    const SettingsShot shots[] = { { "settings-signed-out", false, Grab::grabbed },
        { "settings-signed-in", true, Grab::grabbed, true },
        { "settings-shortcut-warning", false, Grab::inUse },
        { "settings-fallback-refused-address", true, Grab::grabbed, true, true },
        // Signed out, the studio voices carry a lock.
        { "settings-default-voice-menu", false, Grab::grabbed, true, false, true } };
    for (const SettingsShot &shot : shots) {
        SCOPED_TRACE(shot.name);
        // Each shot starts like a fresh program: the window goes before the controller it is bound
        // to, then the stored values change, then both are built again.
        window.reset();
        controller.reset();
        // The keychain and settings outlive a shot, so what the last one stored is cleared. The
        // final shot is signed out although the one before it was signed in.
        keychain.remove(u"auth-state"_s);
        settings->remove(u"accountEmail"_s);
        if (shot.signedIn) {
            keychain.write(
                u"auth-state"_s, AuthStore::AuthState { u"token"_s, u"r1"_s, {}, u"D"_s }.toJson());
            settings->setString(u"accountEmail"_s, u"ada@example.com"_s);
        }
        settings->setString(u"newReadingVoiceMode"_s, shot.defaultVoiceMode ? u"default"_s : u"last"_s);
        // The list open on a chosen studio voice: its check mark and its lock.
        if (shot.voiceListOpen)
            settings->setString(u"newReadingDefaultVoiceID"_s, u"selka"_s);
        else
            settings->remove(u"newReadingDefaultVoiceID"_s);
        grabAnswer = shot.grab;
        makeState();
        open();
        QMetaObject::invokeMethod(window.get(), "openSettings");
        auto *settingsWindow = window->findChild<QQuickWindow *>(u"settings-window"_s);
        ASSERT_TRUE(settingsWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsWindow));
        auto *view = settingsWindow->findChild<QQuickItem *>(u"settings-view"_s);
        ASSERT_TRUE(view);
        if (shot.fallbackAndRefusal) {
            state->enterServiceContinuityFallback();
            controller->settings()->commitBackendAddress(u"http://staging.example.com"_s);
            // The commit above goes straight to the model, so the typed text has to be put into
            // the field separately.
            view->property("backendField")
                .value<QObject *>()
                ->setProperty("text", u"http://staging.example.com"_s);
        }
        settle();
        if (shot.voiceListOpen) {
            QQuickItem *picker = item("new-reading-default-voice", settingsWindow->contentItem());
            ASSERT_TRUE(picker);
            QObject *popup = picker->property("popup").value<QObject *>();
            ASSERT_TRUE(popup);
            ASSERT_TRUE(QMetaObject::invokeMethod(popup, "open"));
            ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 2000));
        } else {
            // Makes the window as tall as its content, so that nothing is left to scroll to.
            settingsWindow->setHeight(int(view->property("contentHeight").toReal()));
            settle();
        }
        capture(*settingsWindow, shot.name);
    }
}

// The label ends the test's name, as in Schemes/Screenshots.AboutWindow/dark, so one scheme can be
// run by a filter.
INSTANTIATE_TEST_SUITE_P(Schemes, Screenshots, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace oravel::test
