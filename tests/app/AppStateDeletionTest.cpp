/*
 * Checks that a deleted reading does not come back, whether it was loaded in the player or held
 * for consent or sign-in. SetUp() builds a state with consent already stored, so playReading() can
 * reach the player without a sheet. The tests then delete the reading, try the paths that could
 * still save or start it, and look at the disk through folderExists().
 */
#include "AppStateFixture.h"

namespace oravel::test {
namespace {

class AppStateDeletionTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        makeState();
        storeConsent();
    }
};

// Deleting stops the player but leaves the session loaded, so every later save of its position
// could recreate the folder. The test tries three ways in turn: saving at termination, playing
// again, and saving progress directly.
TEST_F(AppStateDeletionTest, DeletedReadingInThePlayerIsNeverWrittenBack)
{
    const ListeningSession session = reading(readingID(1), 3);
    store.save(session);
    state->playReading(session, std::nullopt, false);
    settle();
    ASSERT_TRUE(state->player().session());

    state->deleteReading(session);
    EXPECT_FALSE(folderExists(session.id));
    EXPECT_TRUE(state->sessions().isEmpty());
    EXPECT_FALSE(state->player().isPlaying());
    ASSERT_TRUE(state->player().session()); // stopped, still loaded

    state->persistPlaybackPosition(); // termination
    state->player().play(); // the tray's "Play"
    settle();
    state->player().persistProgress();
    EXPECT_FALSE(folderExists(session.id));
    EXPECT_TRUE(store.loadAll().isEmpty());
}

TEST_F(AppStateDeletionTest, DeletedReadingHeldForConsentIsNotPlayedOnAgreement)
{
    // Drops the consent that SetUp() stored; otherwise the reading would not be held for it.
    settings->remove(QStringLiteral("cloudProcessingConsentV1"));
    const ListeningSession session = reading(readingID(1), 2);
    state->beginCloudProcessing(session, state->readingRequest(), {});
    ASSERT_TRUE(state->heldReading().cloud.reading);

    state->deleteReading(session);
    EXPECT_FALSE(state->heldReading().cloud.reading);
    // Acceptance still succeeds and stores the consent, but with the hold emptied there is nothing
    // left to start.
    EXPECT_TRUE(state->acceptCloudProcessing(state->consentScopeKey()));
    settle();
    EXPECT_FALSE(state->startingSessionID());
    EXPECT_FALSE(state->player().session());
    EXPECT_FALSE(folderExists(session.id));
}

// The player still has the deleted session loaded, and both retrying and accepting could pick it
// up from there. Neither may set a starting session.
TEST_F(AppStateDeletionTest, DeletedPlayerReadingIsNotRetriedOrContinued)
{
    const ListeningSession session = reading(readingID(1), 2);
    store.save(session);
    state->playReading(session, std::nullopt, false);
    settle();
    state->deleteReading(session);

    state->retryCloudProcessing();
    EXPECT_FALSE(state->startingSessionID());
    EXPECT_TRUE(state->acceptCloudProcessing(state->consentScopeKey()));
    EXPECT_FALSE(state->startingSessionID());
    settle();
    EXPECT_FALSE(folderExists(session.id));
}

TEST_F(AppStateDeletionTest, DeletingAReadingHeldForSignInClearsTheHoldAndItsVoice)
{
    settings->setString(QStringLiteral("newReadingVoiceMode"), QStringLiteral("default"));
    settings->setString(QStringLiteral("newReadingDefaultVoiceID"), QStringLiteral("tavel"));
    // Builds the state again with the voice settings in place. With consent stored and nobody
    // signed in, the reading then lands in the gate hold, together with the voice chosen for it.
    makeState();
    storeConsent();
    const ListeningSession session = reading(readingID(1), 1);
    state->beginCloudProcessing(session, state->readingRequest(), {});
    ASSERT_TRUE(state->heldReading().gate.reading);
    ASSERT_TRUE(state->heldReading().voice && state->heldReading().voice->newReading);

    state->deleteReading(session);
    EXPECT_FALSE(state->heldReading().gate.reading);
    EXPECT_FALSE(state->heldReading().voice);
    EXPECT_FALSE(folderExists(session.id));
}

TEST_F(AppStateDeletionTest, DeletingAnotherReadingLeavesThePlayerAlone)
{
    const ListeningSession playing = reading(readingID(1), 2);
    const ListeningSession other = reading(readingID(2), 2);
    store.save(playing);
    store.save(other);
    state->playReading(playing, std::nullopt, true);
    settle();
    state->deleteReading(other);
    EXPECT_EQ(state->selectedSessionID(), playing.id);
    ASSERT_EQ(state->sessions().size(), 1);
    EXPECT_TRUE(folderExists(playing.id));
    EXPECT_EQ(state->player().session()->id, playing.id);
}

} // namespace
} // namespace oravel::test
