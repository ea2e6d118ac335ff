/*
 * Loads QML views from short snippets and drives them from C++ by setting properties, invoking
 * methods and clicking. Results are read back from properties, from child items looked up by name,
 * and from small fakes that record what the view asked for. Where a snippet names a C++ object,
 * that object is registered as a context property before make(), and declared before the view so
 * that it outlives it. Effects that depend on layout or closing are waited for rather than read at
 * once.
 */
#include "FakeTranscriptPlayback.h"
#include "TranscriptFixtures.h"
#include "platform/settings/SettingsStore.h"
#include "support/QmlViews.h"
#include "ui/ReadingDrop.h"
#include "ui/ReadingDropHandler.h"
#include "ui/TranscriptController.h"

#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <gmock/gmock.h>

namespace oravel {
namespace {

using Views = test::QmlViews;
using test::reading;
using test::sentence;

// The central state as the consent sheet calls it; the scope can change
// under the sheet.
class FakeConsentState : public QObject {
    Q_OBJECT

public:
    // Q_INVOKABLE together with Q_OBJECT lets QML call this by name. Since the class lives in a
    // .cpp file, its moc output is included at the end of the file.
    Q_INVOKABLE QString consentScopeKey() const { return scope; }
    Q_INVOKABLE bool acceptCloudProcessing(const QString &shown)
    {
        // Consent counts only for the scope the user was shown. With scope-A presented and scope-B
        // now current, the call returns false and records nothing.
        if (shown != scope)
            return false;
        accepted.append(shown);
        return true;
    }

    QString scope = QStringLiteral("scope-A");
    QStringList accepted;
};

// Keeps the text of the last startReading call and drops everything else, so a test can tell which
// words a drop handed over.
class NullIntake : public ReadingIntake {
public:
    void openFile(const QUrl &) override { }
    void openLink(const QUrl &) override { }
    void startReading(const QString &text, const QString &) override { started = text; }
    void setStatusMessage(const QString &) override { }
    QString started;
};

bool isShown(QObject *item)
{
    // A null item counts as not shown. For an item, visible also turns false when a parent is
    // hidden.
    return item && item->property("visible").toBool();
}

TEST_F(Views, ConsentSheetRefusesAScopeThatChangedUnderIt)
{
    FakeConsentState state;
    engine.rootContext()->setContextProperty(QStringLiteral("consent"), &state);
    // The alias exposes the sheet on the host, so the test can reach it through a property.
    auto host = make("Item { property alias sheet: sheet\n"
                     "  CloudProcessingConsentView { id: sheet; appState: consent } }");
    ASSERT_TRUE(host);
    show(*host);
    QObject *sheet = host->property("sheet").value<QObject *>();
    QMetaObject::invokeMethod(sheet, "open");
    EXPECT_EQ(sheet->property("presentedScope").toString(), QStringLiteral("scope-A"));

    // The scope changes after the sheet has taken its copy on opening, so agreeing now submits the
    // outdated one.
    state.scope = QStringLiteral("scope-B");
    sheet->setProperty("agrees", true);
    QMetaObject::invokeMethod(sheet, "agree");
    EXPECT_TRUE(state.accepted.isEmpty());
    EXPECT_TRUE(sheet->property("opened").toBool());
    EXPECT_FALSE(sheet->property("agrees").toBool()) << "the toggle is cleared";
    EXPECT_TRUE(sheet->property("scopeChanged").toBool());

    // The refusal made the sheet take up the new scope, but the user has to tick the toggle again
    // before the second agreement goes through with scope-B.
    sheet->setProperty("agrees", true);
    QMetaObject::invokeMethod(sheet, "agree");
    EXPECT_EQ(state.accepted, QStringList { QStringLiteral("scope-B") });
    // Polls, since visible may stay true for a while after the sheet starts to close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));

    QMetaObject::invokeMethod(sheet, "open");
    EXPECT_FALSE(sheet->property("scopeChanged").toBool()) << "a new opening shows no notice";
    EXPECT_FALSE(sheet->property("agrees").toBool());
}

TEST_F(Views, TranscriptShowsTheEmptyStateAndPlaysFromAClick)
{
    // NiceMock keeps calls without an expectation from printing warnings. Declared first, the
    // player is destroyed last, and that is when the seek expectation is verified.
    testing::NiceMock<test::FakeTranscriptPlayback> player;
    player.loaded = QStringLiteral("R1");
    player.playing = true;
    TranscriptController controller(player, theme);
    engine.rootContext()->setContextProperty(QStringLiteral("transcript"), &controller);
    auto view = make("MarkdownTranscriptView { controller: transcript }");
    ASSERT_TRUE(view);
    show(*view);
    EXPECT_TRUE(isShown(child(view.get(), "transcript-empty")));

    controller.setSession(reading({ sentence(QStringLiteral("# Heading")),
        sentence(QStringLiteral("A sentence.")), sentence(QStringLiteral("| a | b |")) }));
    EXPECT_FALSE(isShown(child(view.get(), "transcript-empty")));
    QQuickItem *row = nullptr;
    // The row for sentence id 1, the second in the reading, may not be built yet right after the
    // session is set, so the lookup repeats until it finds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = child(view.get(), "sentence-1")) != nullptr; }));
    // Set before the click, as gmock requires expectations to precede the calls they cover. The
    // argument is the sentence id.
    EXPECT_CALL(player, seek(1));
    click(*row, { 20, row->height() / 2 });
}

TEST_F(Views, DropZoneHandsTheDropToTheHandlerAndShowsTheImport)
{
    NullIntake intake;
    ReadingDropHandler handler(intake);
    engine.rootContext()->setContextProperty(QStringLiteral("drops"), &handler);
    auto zone = make("DropZoneView { compact: false; dropHandler: drops }");
    ASSERT_TRUE(zone);
    QQuickItem *title = child(zone.get(), "drop-zone-title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Drop to listen"));
    // The title depends on both properties: importActive replaces the invitation, and the kind
    // picks the wording.
    zone->setProperty("importActive", true);
    zone->setProperty("importKind", QStringLiteral("webpage"));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Loading page\u2026"));
    EXPECT_TRUE(isShown(child(zone.get(), "drop-zone-loading")));

    // Calls the handler directly with a map of MIME type to bytes instead of simulating a drag;
    // the plain text must arrive at the intake unchanged.
    EXPECT_TRUE(handler.handleDrop(
        { { QStringLiteral("text/plain"), QByteArray("Dropped words") } }, QStringLiteral("drop-zone")));
    EXPECT_EQ(intake.started, QStringLiteral("Dropped words"));
}

TEST_F(Views, EnhanceControlForcedOff)
{
    // forcedOff overrides isOn without clearing it. The caption reads Off while forced, and
    // returns to On once the override is lifted, with isOn never set again.
    auto control = make("GlimraEnhancedControl { isOn: true; forcedOff: true }");
    ASSERT_TRUE(control);
    EXPECT_EQ(
        child(control.get(), "enhance-caption")->property("text").toString(), QStringLiteral("Enhance Off"));
    EXPECT_TRUE(isShown(child(control.get(), "enhance-off-notice")));
    EXPECT_FALSE(child(control.get(), "enhance-control")->isEnabled());
    control->setProperty("forcedOff", false);
    EXPECT_EQ(
        child(control.get(), "enhance-caption")->property("text").toString(), QStringLiteral("Enhance On"));
    EXPECT_FALSE(isShown(child(control.get(), "enhance-off-notice")));
}

TEST_F(Views, VoicePickerLabel)
{
    auto picker
        = make("VoicePicker { voices: [{id: \"glimra\", displayName: \"Glimra\", provider: \"google\"},"
               " {id: \"selka\", displayName: \"Selka\", provider: \"elevenlabs\"}] }");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->property("labelText").toString(), QStringLiteral("Voice: Glimra"));
    // The fallback flag changes only the wording; the selected voice is still the one named.
    picker->setProperty("fallbackActive", true);
    EXPECT_EQ(picker->property("labelText").toString(), QStringLiteral("Selected voice: Glimra"));
}

TEST_F(Views, PlayerBarShowsTheStatusBeforeThePlayerError)
{
    auto bar = make("PlayerBarView { width: 700; speed: 1.25; errorMessage: \"Player failed.\" }");
    ASSERT_TRUE(bar);
    QQuickItem *status = child(bar.get(), "status-line");
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Player failed."));
    // The error message stays set, so this shows precedence: a status message hides the error
    // rather than replacing it.
    bar->setProperty("statusMessage", QStringLiteral("Couldn\u2019t open that drop."));
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Couldn\u2019t open that drop."));
    QQuickItem *speed = child(bar.get(), "speed-menu");
    ASSERT_TRUE(speed);
    EXPECT_TRUE(speed->property("text").toString().startsWith(QStringLiteral("1.25x")));
}

TEST_F(Views, PlayerBarRecoveryAndLayout)
{
    auto bar = make("PlayerBarView { width: 900; needsCloudRecovery: true; showOnboarding: true }");
    ASSERT_TRUE(bar);
    show(*bar, { 900, 200 });
    // The string-based SIGNAL form is needed because the bar is held as a QQuickItem, which has no
    // C++ member for a signal declared in QML.
    QSignalSpy review(bar.get(), SIGNAL(reviewTerms()));
    QQuickItem *reviewButton = child(bar.get(), "review-terms");
    ASSERT_TRUE(isShown(reviewButton));
    // The button is visible and receives the click, yet no signal may leave the bar during
    // onboarding. The same click after the flag is cleared gives exactly one.
    click(*reviewButton);
    EXPECT_TRUE(review.isEmpty()) << "nothing while onboarding shows";
    bar->setProperty("showOnboarding", false);
    click(*reviewButton);
    EXPECT_EQ(review.size(), 1);

    QQuickItem *controls = child(bar.get(), "player-controls");
    EXPECT_TRUE(controls->property("wide").toBool());
    // Going from 900 to 260 flips the controls out of their wide layout; the change follows a
    // layout pass, hence the wait.
    bar->setWidth(260);
    // A narrow bar puts the transport above the rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controls->property("wide").toBool(); }));
}

// The transport stays in the middle of a wide bar whatever the voice label says.
TEST_F(Views, PlayerBarKeepsTheTransportCentred)
{
    using namespace Qt::StringLiterals;
    auto bar = make("PlayerBarView { width: 700 }");
    ASSERT_TRUE(bar);
    show(*bar, { 700, 120 });
    QObject *picker = bar->property("voicePicker").value<QObject *>();
    auto *transport = bar->property("transport").value<QQuickItem *>();
    ASSERT_TRUE(picker && transport);
    picker->setProperty("voices",
        QVariantList { QVariantMap { { u"id"_s, u"dorin"_s }, { u"displayName"_s, u"Dorin"_s } },
            QVariantMap { { u"id"_s, u"glimra"_s }, { u"displayName"_s, u"Glimra"_s } } });
    // The two cases give labels of clearly different length, "Voice: Dorin" and "Selected voice:
    // Glimra". If the transport were merely placed beside the picker, its centre would shift
    // between them; it must stay at 350 in a bar 700 wide, within one pixel.
    for (const auto &[voice, fallback] :
        { std::pair { u"dorin"_s, false }, std::pair { u"glimra"_s, true } }) {
        picker->setProperty("currentVoiceId", voice);
        picker->setProperty("fallbackActive", fallback);
        // Layouts settle during polish, so measuring before it would read the positions of the
        // previous label.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&window));
        const double centre = transport->mapToItem(bar.get(), QPointF(transport->width() / 2, 0)).x();
        EXPECT_NEAR(centre, bar->width() / 2, 1.0) << picker->property("labelText").toString().toStdString();
    }
}

TEST_F(Views, PlayerBarWritesTheSpeedOnlyWhenItChanges)
{
    SettingsStore &settings = SettingsStore::shared();
    // The store is shared, so a value left from earlier would make the check after opening
    // meaningless.
    settings.remove(QStringLiteral("speed"));
    auto bar = make("PlayerBarView { speed: 1.5 }");
    ASSERT_TRUE(bar);
    EXPECT_EQ(settings.number(QStringLiteral("speed")), std::nullopt) << "opening a bar writes nothing";
    // The initial 1.5 counts as a starting value and isn't stored; only this later change to 2.0
    // reaches the settings.
    bar->setProperty("speed", 2.0);
    EXPECT_EQ(settings.number(QStringLiteral("speed")), 2.0);
}

TEST_F(Views, PlayButtonNamesTheImportUnderWay)
{
    // A reading is loaded, so it is the running import alone that disables play and skip back.
    // Ending the import enables play again and restores its usual help text.
    auto controls = make("TransportControls { hasReading: true; importActive: true; importKind: \"file\" }");
    ASSERT_TRUE(controls);
    EXPECT_EQ(controls->property("playHelp").toString(), QStringLiteral("Opening document\u2026"));
    EXPECT_FALSE(child(controls.get(), "play-pause")->isEnabled());
    EXPECT_FALSE(child(controls.get(), "skip-back")->isEnabled());
    controls->setProperty("importActive", false);
    controls->setProperty("importKind", QString());
    EXPECT_EQ(controls->property("playHelp").toString(), QStringLiteral("Play"));
    EXPECT_TRUE(child(controls.get(), "play-pause")->isEnabled());
}

} // namespace
} // namespace oravel

#include "ViewsTest.moc"
