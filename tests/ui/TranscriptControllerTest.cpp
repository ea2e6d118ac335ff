/*
 * Drives TranscriptController with a fake player whose state is set through plain fields, and
 * watches its model and signals. The tests set a session, change the fake's fields where needed,
 * call the controller by hand, and check highlights, scroll requests, row updates and player
 * calls. Whether the shown session is the one loaded in the player decides if a sentence is
 * highlighted, and if a click seeks or starts the reading anew.
 */
#include "ui/TranscriptController.h"

#include "FakeTranscriptPlayback.h"
#include "TranscriptFixtures.h"
#include "ui/Theme.h"

#include <QSignalSpy>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using test::inSlot;
using test::reading;
using test::sentence;
using testing::_;

using FakePlayback = test::FakeTranscriptPlayback;

class TranscriptControllerTest : public testing::Test {
protected:
    DesktopAppearance desktop;
    // Declared after desktop because it is built from it and has to be destroyed first.
    Theme theme { desktop };
};

// Four sentences in three blocks: sentences 1 and 2 share slot t and form one table, so sentence 3
// belongs to block 2, counting from 0.
ListeningSession threeBlocks()
{
    return reading({ sentence(QStringLiteral("One.")),
        inSlot(sentence(QStringLiteral("| a | b |")), QStringLiteral("t"), SlotKind::table),
        inSlot(sentence(QStringLiteral("| 1 | 2 |")), QStringLiteral("t"), SlotKind::table),
        sentence(QStringLiteral("Three.")) });
}

TEST_F(TranscriptControllerTest, HighlightsAndCentresOnlyTheLoadedReading)
{
    testing::NiceMock<FakePlayback> player;
    TranscriptController controller(player, theme);
    QSignalSpy scrolled(&controller, &TranscriptController::scrollRequested);
    controller.setSession(threeBlocks());

    // R1 is the id that reading() gives, so OTHER stands for a different reading.
    player.loaded = QStringLiteral("OTHER");
    player.current = 1;
    controller.currentSentenceChanged();
    EXPECT_FALSE(controller.model()->isHighlighted(1));
    EXPECT_TRUE(scrolled.isEmpty()) << "another reading neither highlights nor scrolls";

    player.loaded = QStringLiteral("R1");
    controller.currentSentenceChanged();
    EXPECT_TRUE(controller.model()->isHighlighted(1));
    EXPECT_TRUE(controller.model()->isHighlighted(2)) << "a table slot highlights all its rows";
    EXPECT_FALSE(controller.model()->isHighlighted(3));
    ASSERT_EQ(scrolled.size(), 1);
    // Also empties the spy, so the check after the pause sees new requests alone.
    EXPECT_EQ(scrolled.takeFirst().at(0).toInt(), 1);

    player.playing = false;
    controller.playerChanged();
    EXPECT_TRUE(controller.model()->isHighlighted(1)) << "a paused player keeps its highlight";
    EXPECT_TRUE(scrolled.isEmpty()) << "only a move of the current sentence scrolls";
}

TEST_F(TranscriptControllerTest, AudioArrivingKeepsTheRowsAndNewTextUpdatesThemInPlace)
{
    testing::NiceMock<FakePlayback> player;
    TranscriptController controller(player, theme);
    controller.setSession(threeBlocks());
    // Attached after the first setSession, so that filling the model for the first time does not
    // count.
    QSignalSpy reset(controller.model(), &QAbstractItemModel::modelReset);
    QSignalSpy updated(controller.model(), &QAbstractItemModel::dataChanged);

    ListeningSession played = threeBlocks();
    played.sentences[0].audioFileName = QStringLiteral("sentence-0.mp3");
    played.sentences[0].durationSeconds = 1.5;
    played.resumeSentenceIndex = 1;
    controller.setSession(played);
    EXPECT_TRUE(reset.isEmpty()) << "a rebuild would lose the scroll position";

    ListeningSession edited = played;
    edited.sentences[3].text = QStringLiteral("Four.");
    controller.setSession(edited);
    EXPECT_TRUE(reset.isEmpty()) << "the same blocks with new text keep their rows";
    ASSERT_EQ(updated.size(), 1);
    // A row is a block, not a sentence, so the row is turned into its first sentence's index
    // before comparing.
    const int row = updated.first().at(0).toModelIndex().row();
    EXPECT_EQ(controller.model()->blocks().at(row).first, 3) << "only the row of the edited sentence";

    ListeningSession reshaped = edited;
    // The leading # turns the paragraph into a heading, so the block changes kind though the
    // number of sentences stays the same.
    reshaped.sentences[3].text = QStringLiteral("# Four");
    controller.setSession(reshaped);
    EXPECT_EQ(reset.size(), 1) << "a block of another kind rebuilds";

    ListeningSession other = reshaped;
    other.id = QStringLiteral("R2");
    controller.setSession(other);
    EXPECT_EQ(reset.size(), 2);
}

TEST_F(TranscriptControllerTest, ClickSeeksInTheLoadedReading)
{
    struct Row {
        const char *name;
        bool playing;
        bool expectPlay;
    };
    // The player is built anew for each row: GoogleMock checks its call counts when it is
    // destroyed at the end of the pass.
    for (const Row row : { Row { "playing", true, false }, Row { "paused", false, true } }) {
        SCOPED_TRACE(row.name);
        FakePlayback player;
        player.loaded = QStringLiteral("R1");
        player.playing = row.playing;
        TranscriptController controller(player, theme);
        controller.setSession(threeBlocks());
        // Both cases seek; a paused player is also told to play.
        EXPECT_CALL(player, seek(3));
        EXPECT_CALL(player, play()).Times(row.expectPlay ? 1 : 0);
        EXPECT_CALL(player, playReading(_, _)).Times(0);
        controller.didTapSentence(3);
    }
}

TEST_F(TranscriptControllerTest, ClickOnAnotherReadingPlaysItFromThere)
{
    // Nothing is marked as loaded, so a click has to start the shown session at the clicked
    // sentence.
    FakePlayback player;
    TranscriptController controller(player, theme);
    controller.setSession(threeBlocks());
    EXPECT_CALL(player, seek(_)).Times(0);
    EXPECT_CALL(player, playReading(testing::Field(&ListeningSession::id, QStringLiteral("R1")), 2));
    controller.didTapSentence(2);
}

TEST_F(TranscriptControllerTest, RowTextsFollowTheTheme)
{
    FakePlayback player;
    TranscriptController controller(player, theme);
    // A link is used because its colour is written into the row's text, which makes a stale theme
    // visible there.
    controller.setSession(reading({ sentence(QStringLiteral("See [the site](https://oravel.app).")) }));
    const auto rowText = [&controller] {
        return controller.model()
            ->index(0)
            .data(TranscriptModel::RowsRole)
            .toList()[0]
            .toMap()[u"text"_qs]
            .toString();
    };
    EXPECT_TRUE(rowText().contains(ThemeColors::light().accent.name()));
    QSignalSpy changed(controller.model(), &QAbstractItemModel::dataChanged);
    desktop.applySetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(rowText().contains(ThemeColors::dark().accent.name()));
}

} // namespace
} // namespace oravel
