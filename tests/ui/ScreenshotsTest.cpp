/*
 * Each test builds a QML view through the QmlViews fixture, gives it just enough state through
 * stub objects, initial properties or direct property writes, and hands it to capture(), which
 * shows, grabs, checks and saves it. The bool parameter picks the colour scheme, and SetUp settles
 * it and the output folder before the test body makes a view. Objects that a view points to are
 * locals of the test that outlive it. The stubs with Q_OBJECT are defined in this source file,
 * which is why its moc output is included at the end.
 */
#include "FakeTranscriptPlayback.h"
#include "support/QmlViews.h"

#include "model/TextPipeline.h"
#include "ui/OnboardingController.h"
#include "ui/RecentReadingsModel.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

// Renders the main views in both colour schemes to PNG files, with the
// software scene graph: `make screenshots` keeps them in
// ORAVEL_SCREENSHOTS_DIR; run as a test they go to a temporary folder and
// are only checked for being drawn at all.

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

class ScopeHost final : public OnboardingHost {
public:
    QString consentScopeKey() const override { return u"5f2c"_s; }
    bool completeOnboarding(bool, const QString &) override { return false; }
};

// What the consent sheet calls on the central state.
class ConsentState : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString consentScopeKey() const { return u"5f2c"_s; }
    Q_INVOKABLE bool acceptCloudProcessing(const QString &) { return false; }
};

// What the sign-in sheet calls on the central state and the account store.
class SignInState : public QObject {
    Q_OBJECT
public:
    // The body is empty: no browser or network is involved, and the test plays the outcome itself
    // by emitting signInEnded.
    Q_INVOKABLE void beginSignIn(const QString &) {}
    Q_INVOKABLE void cancelSignIn() {}
Q_SIGNALS:
    void signInEnded(bool succeeded, const QString &message);
};

// The adjacent literals join into one UTF-16 QString, since the u prefix of the first and the _s
// suffix of the last apply to the whole. The newlines matter: they part the heading, prose, list
// items and table rows for the text pipeline.
const QString readingText = u"# Weekend plans\n"
                            "A short trip to the coast, with a few things to settle before Friday.\n"
                            "- Book the ferry for Friday morning.\n"
                            "- Pack the rain jackets.\n"
                            "- Ask Sam about the bikes.\n"
                            "| Day | High |\n"
                            "| --- | --- |\n"
                            "| Friday | 18°C |\n"
                            "| Saturday | 21°C |\n"
                            "Saturday looks like the best day for the long walk along the cliffs."_s;

ListeningSession stored(const QString &id, const QString &title, const QString &source)
{
    return ListeningSession{.id = id, .title = title, .sourceDescription = source};
}

class Screenshots : public test::QmlViews, public testing::WithParamInterface<bool> {
public:
    // Runs before the first fixture of the suite is constructed; the graphics API has to be chosen
    // before a scene graph is set up.
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

protected:
    void SetUp() override
    {
        const QString wanted = qEnvironmentVariable("ORAVEL_SCREENSHOTS_DIR");
        folder = wanted.isEmpty() ? scratch.path() : wanted;
        ASSERT_TRUE(QDir().mkpath(folder));
        // The portal's values are 1 for dark and 2 for light; the check below stops the test
        // before a picture could be saved under the wrong scheme's name.
        desktop.applySetting(u"org.freedesktop.appearance"_s, u"color-scheme"_s, GetParam() ? 1u : 2u);
        ASSERT_EQ(theme.isDark(), GetParam());
    }

    // Shows the item at its size, grabs the window and writes <name>-<scheme>.png.
    void capture(std::unique_ptr<QQuickItem> item, const char *name, QSize size)
    {
        // A failed ASSERT returns from capture() only, not from the calling test, so a test that
        // makes several pictures goes on to the next one.
        ASSERT_TRUE(item);
        show(*item, size);
        QTest::qWait(50); // images from the symbol provider arrive a frame later
        const QImage image = window.grabWindow();
        ASSERT_EQ(image.size(), size * window.devicePixelRatio());
        EXPECT_GT(distinctColours(image), 8) << name << " looks blank";
        const QString file = QDir(folder).filePath(QString::fromLatin1(name) + (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        item->setParentItem(nullptr);
    }

    static int distinctColours(const QImage &image)
    {
        QSet<QRgb> seen;
        // Looks at every seventh pixel in both directions: a 960 by 640 image needs 138 * 92 =
        // 12696 lookups instead of 614400, enough to tell a drawn view from a flat one.
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7)
                seen.insert(image.pixel(x, y));
        }
        return int(seen.size());
    }

    std::unique_ptr<QQuickItem> mainWindow(const QVariantMap &properties)
    {
        return make("MainWindowView {}", properties);
    }

    QTemporaryDir scratch;
    QString folder;
    ScopeHost host;
};

TEST_P(Screenshots, OnboardingFirstAndLastPage)
{
    // One controller serves the three pictures and is moved on between them; the view is made anew
    // each time because capture() destroys the one it gets.
    OnboardingController controller(host);
    controller.appear();
    capture(make("OnboardingView {}", {{u"controller"_s, QVariant::fromValue(&controller)}}), "onboarding-1",
            {720, 610});
    controller.goTo(1);
    capture(make("OnboardingView {}", {{u"controller"_s, QVariant::fromValue(&controller)}}), "onboarding-2",
            {720, 610});
    controller.skip();
    capture(make("OnboardingView {}", {{u"controller"_s, QVariant::fromValue(&controller)}}), "onboarding-3",
            {720, 610});
}

TEST_P(Screenshots, HomeWithTheRecentList)
{
    RecentReadingsModel recent;
    recent.setSessions({stored(u"A"_s, u"Weekend plans.pdf"_s, u"/home/ada/Weekend plans.pdf"_s),
                        stored(u"B"_s, u"Clipboard"_s, u"Clipboard"_s),
                        stored(u"C"_s, u"The long walk"_s, u"https://example.com/walk"_s)});
    capture(mainWindow({{u"recent"_s, QVariant::fromValue(&recent)}, {u"sidebarShown"_s, true}}), "home",
            {960, 640});
}

TEST_P(Screenshots, ReadingPlayingWithATableAndAList)
{
    auto session = TextPipeline::makeSession(u"Weekend plans"_s, u"Clipboard"_s, readingText);
    ASSERT_TRUE(session);
    testing::NiceMock<test::FakeTranscriptPlayback> player;
    // The loaded id has to equal the session's id, or the controller would treat the transcript as
    // another reading and highlight nothing.
    player.loaded = session->id;
    player.playing = true;
    TranscriptController transcript(player, theme);
    transcript.setSession(*session);
    player.current = 2;
    // Setting the fake's field notifies nobody, so the controller is told by hand that the current
    // sentence moved.
    transcript.currentSentenceChanged();
    auto view = mainWindow({{u"hasDisplayed"_s, true},
                            {u"displayedTitle"_s, session->title},
                            {u"transcriptController"_s, QVariant::fromValue(&transcript)},
                            {u"downloadAvailable"_s, true},
                            {u"downloadHasAudio"_s, true}});
    ASSERT_TRUE(view);
    // With no real player behind the window, the bar, its voice picker and its transport are put
    // into the playing state through their properties.
    QObject *bar = view->property("playerBar").value<QObject *>();
    bar->setProperty("hasReading", true);
    bar->property("voicePicker").value<QObject *>()->setProperty(
        "voices", QVariantList{QVariantMap{{u"id"_s, u"glimra"_s}, {u"displayName"_s, u"Glimra"_s}}});
    bar->property("transport").value<QObject *>()->setProperty("playing", true);
    capture(std::move(view), "reading-playing", {960, 640});
}

TEST_P(Screenshots, PlayerBarWithAnError)
{
    auto bar = make("PlayerBarView {}", {{u"hasReading"_s, true},
                                         {u"needsCloudRecovery"_s, true},
                                         {u"errorMessage"_s, u"Couldn\u2019t reach the voice service. Check your connection and try again."_s}});
    capture(std::move(bar), "player-error", {760, 130});
}

TEST_P(Screenshots, ConsentSheet)
{
    ConsentState state;
    auto root = make("Item { property alias sheet: sheet\n"
                     "  Rectangle { anchors.fill: parent; color: Theme.surface }\n"
                     "  CloudProcessingConsentView { id: sheet; appState: root.state }\n"
                     "  id: root; property var state }",
                     {{u"state"_s, QVariant::fromValue(static_cast<QObject *>(&state))}});
    ASSERT_TRUE(root);
    QObject *sheet = root->property("sheet").value<QObject *>();
    // The root is in the window before open is called, so the sheet has a window to open in;
    // capture() then shows the root again at the same size.
    show(*root, {760, 520});
    QMetaObject::invokeMethod(sheet, "open");
    capture(std::move(root), "consent-sheet", {760, 520});
}

// The sheet idle, and working on Google after a failed try.
TEST_P(Screenshots, AccountGateSheet)
{
    for (const bool working : {false, true}) {
        SignInState state;
        auto root = make("Item { property alias sheet: sheet\n"
                         "  Rectangle { anchors.fill: parent; color: Theme.surface }\n"
                         "  AccountGateView { id: sheet; appState: root.state; auth: root.state }\n"
                         "  id: root; property var state }",
                         {{u"state"_s, QVariant::fromValue(static_cast<QObject *>(&state))}});
        ASSERT_TRUE(root);
        QObject *sheet = root->property("sheet").value<QObject *>();
        show(*root, {760, 620});
        QMetaObject::invokeMethod(sheet, "open");
        if (working) {
            // Untyped parameters of a QML function are QVariants to the meta-object, so the
            // arguments are passed as such for invokeMethod to find the function.
            QMetaObject::invokeMethod(sheet, "startSignIn", Q_ARG(QVariant, u"Continue with Apple"_s),
                                      Q_ARG(QVariant, u"apple"_s));
            Q_EMIT state.signInEnded(false, u"Sign-in didn't finish in time. Please try again."_s);
            QMetaObject::invokeMethod(sheet, "startSignIn", Q_ARG(QVariant, u"Continue with Google"_s),
                                      Q_ARG(QVariant, u"google"_s));
            // Set directly, so the picture has the message whatever the second start did to it.
            sheet->setProperty("errorMessage", u"Sign-in didn't finish in time. Please try again."_s);
        }
        capture(std::move(root), working ? "account-gate-working" : "account-gate", {760, 620});
    }
}

TEST_P(Screenshots, AboutWindow)
{
    QCoreApplication::setApplicationVersion(u"0.1.0"_s);
    auto about = make("AboutView {}");
    ASSERT_TRUE(about);
    // Read before the move below, which leaves about null.
    const QSize size(int(about->implicitWidth()), int(about->implicitHeight()));
    capture(std::move(about), "about", size);
}

// Replaces the index in the test name, as in Schemes/Screenshots.AboutWindow/dark.
INSTANTIATE_TEST_SUITE_P(Schemes, Screenshots, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace oravel

#include "ScreenshotsTest.moc"
