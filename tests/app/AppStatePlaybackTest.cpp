/*
 * Checks how AppState turns a reading into playback: where it starts, which voice reads it and
 * what holds it back. The tests store consent where the cloud is to be used, begin a start, and
 * call settle() so that the client is made and the player loaded. A start belongs to a reading
 * request, and once that request has been replaced it must leave the player alone. The
 * ServiceContinuityTest cases make the cloud fail through synthesisFailure, which hands the
 * reading to the system voice, and then check the ways back.
 */
#include "AppStateFixture.h"

namespace oravel::test {
namespace {

// A stored position and the place where playback must begin. slots groups sentence indices, and a
// start may only fall on the first sentence of a group. With an empty list any sentence will do.
struct StartCase {
    const char *name;
    int sentences;
    QList<QList<qint64>> slots;
    qint64 resumeIndex;
    double resumeOffset;
    bool completed;
    qint64 startSentence;
    double startOffset;
};

void PrintTo(const StartCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStateStartTest : public AppStateFixture, public testing::WithParamInterface<StartCase> { };

TEST_P(AppStateStartTest, LoadsAtTheStartOfTheResumeSlot)
{
    const StartCase &row = GetParam();
    makeState();
    storeConsent();
    ListeningSession session = reading(readingID(1), row.sentences, row.slots);
    session.resumeSentenceIndex = row.resumeIndex;
    session.resumeOffsetSeconds = row.resumeOffset;
    if (row.completed)
        session.isCompleted = true;
    store.save(session);
    // This only begins the start. The player gets the session during settle(), yet isPlaying() has
    // to be true for it in the meantime.
    state->playReading(session, std::nullopt, false);
    EXPECT_TRUE(state->isPlaying(session.id)); // starting
    settle();
    ASSERT_TRUE(state->player().session());
    EXPECT_EQ(state->player().currentSentenceIndex(), row.startSentence);
    EXPECT_DOUBLE_EQ(state->player().currentOffset(), row.startOffset);
    // Playback is tied to the generation it was started under, so the two must agree once the
    // player is loaded.
    EXPECT_EQ(state->epoch().playbackGeneration, state->epoch().generation);
    EXPECT_FALSE(state->startingSessionID());
}

// Index 9 of 3 sentences is clamped to 2 and keeps its 0.5 s. With slots { 0 } and { 1, 2 } that 2
// lies inside a slot, so playback goes back to 1 and the offset becomes 0. Index 1 opens { 1, 2 }
// in SlotStartKeepsTheOffset, so 3.0 s stays. A completed reading ignores its stored 3 and 2.0 s
// and starts at sentence 1, where its first slot begins, not at 0. Without sentences the index is
// 0, not -1.
INSTANTIATE_TEST_SUITE_P(Rows, AppStateStartTest,
    testing::Values(StartCase { "StoredPosition", 4, {}, 2, 1.5, false, 2, 1.5 },
        StartCase { "CompletedStartsAtTheFirstSlot", 4, { { 1, 2 }, { 3 } }, 3, 2.0, true, 1, 0 },
        StartCase { "PastTheEndIsClamped", 3, {}, 9, 0.5, false, 2, 0.5 },
        StartCase { "ClampedIntoALongSlotRestartsIt", 3, { { 0 }, { 1, 2 } }, 9, 0.5, false, 1, 0 },
        StartCase { "MidSlotRestartsTheSlot", 4, { { 0, 1, 2 }, { 3 } }, 1, 3.0, false, 0, 0 },
        StartCase { "SlotStartKeepsTheOffset", 4, { { 0 }, { 1, 2 }, { 3 } }, 1, 3.0, false, 1, 3.0 },
        StartCase { "NoSentences", 0, {}, 0, 0, false, 0, 0 }),
    [](const testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

TEST_F(AppStateFixture, StaleRequestChangesNothing)
{
    makeState();
    storeConsent();
    const ListeningSession session = reading(readingID(1), 2);
    // A fresh UUID cannot equal the state's current request, so this start is stale from the
    // outset and must not even mark the session as starting.
    state->startPlayback(session, { QUuid::createUuid() }, { .newReading = true });
    EXPECT_FALSE(state->startingSessionID());
    EXPECT_FALSE(state->importActivity().isActive());
    settle();
    EXPECT_FALSE(state->player().session());
}

TEST_F(AppStateFixture, RequestRenewedWhileTheClientIsMadeLeavesThePlayerAlone)
{
    makeState();
    storeConsent();
    state->playReading(reading(readingID(1), 2), std::nullopt, false);
    // No event has been handled since playReading(), so the start is still waiting for its client
    // when the request changes. It has to notice that on its return and clear the starting mark.
    state->resetForNewReading();
    settle();
    EXPECT_FALSE(state->player().session());
    EXPECT_FALSE(state->startingSessionID());
}

TEST_F(AppStateFixture, NewReadingTakesTheDefaultVoiceWithoutStoringIt)
{
    settings->setString(QStringLiteral("newReadingVoiceMode"), QStringLiteral("default"));
    settings->setString(QStringLiteral("newReadingDefaultVoiceID"), QStringLiteral("dorin"));
    makeState();
    storeConsent();
    const ListeningSession session = reading(readingID(1), 1);
    state->beginCloudProcessing(session, state->readingRequest(), {});
    settle();
    EXPECT_EQ(state->voice().id, QStringLiteral("dorin"));
    EXPECT_EQ(state->player().voice().id, QStringLiteral("dorin"));
    // The default voice reaches the state and the player but not the "voiceID" key, so a default
    // for new readings never passes for a voice the user chose.
    EXPECT_FALSE(settings->string(QStringLiteral("voiceID")));
}

TEST_F(AppStateFixture, StudioDefaultVoiceWhileSignedOutWaitsForSignIn)
{
    settings->setString(QStringLiteral("newReadingVoiceMode"), QStringLiteral("default"));
    settings->setString(QStringLiteral("newReadingDefaultVoiceID"), QStringLiteral("selka"));
    makeState();
    storeConsent();
    const ListeningSession session = reading(readingID(1), 1);
    // The returned request is kept in order to check that the held reading still belongs to it
    // after the account gate has opened.
    const QUuid request = state->resetForNewReading();
    state->beginCloudProcessing(session, request, {});
    settle();
    EXPECT_TRUE(state->showAccountGate());
    EXPECT_FALSE(state->player().session());
    EXPECT_FALSE(state->importActivity().isActive());
    // The reading itself sits in gate.reading, while this entry keeps the chosen voice together
    // with the request it was meant for. Both parts are checked because neither is enough to take
    // the start up again.
    const auto &waiting = state->heldReading().voice;
    ASSERT_TRUE(waiting && waiting->newReading);
    EXPECT_EQ(waiting->newReading->request, request);
    EXPECT_EQ(waiting->voice.id, QStringLiteral("selka"));
    EXPECT_EQ(state->heldReading().gate.reading, session);
}

TEST_F(AppStateFixture, WithoutConsentANewReadingIsHeldAndReadingWithAudioPlays)
{
    makeState();
    // No consent is stored in this test. The first reading has no audio and would need the cloud,
    // so it is held.
    const ListeningSession fresh = reading(readingID(1), 1);
    state->startPlayback(fresh, { state->readingRequest() }, {});
    EXPECT_EQ(state->heldReading().cloud.reading, fresh);
    EXPECT_TRUE(state->showCloudProcessingConsent());

    ListeningSession synthesised = reading(readingID(2), 1);
    // With audio for its only sentence, this reading needs nothing from the cloud, so the missing
    // consent does not stop it.
    synthesised.sentences[0].audioFileName = QStringLiteral("sentence-0.mp3");
    state->startPlayback(synthesised, { state->readingRequest() }, {});
    EXPECT_EQ(state->startingSessionID(), synthesised.id);
    settle();
}

TEST_F(AppStateFixture, WithoutConsentDuringOnboardingNoSecondSheetOpens)
{
    makeState();
    // The reading is held just the same, but the consent sheet must not open on top of onboarding.
    state->setShowOnboarding(true);
    state->startPlayback(reading(readingID(1), 1), { state->readingRequest() }, {});
    EXPECT_TRUE(state->heldReading().cloud.reading);
    EXPECT_FALSE(state->showCloudProcessingConsent());
}

TEST_F(AppStateFixture, ServiceContinuityStartsWithTheSystemVoice)
{
    makeState();
    storeConsent();
    state->enterServiceContinuityFallback();
    const ListeningSession session = reading(readingID(1), 2);
    state->startPlayback(session, { state->readingRequest() }, {});
    // Checked before settle(): the system voice needs no client, so the start is complete when
    // startPlayback() returns.
    EXPECT_FALSE(state->startingSessionID());
    ASSERT_TRUE(state->player().session());
    EXPECT_TRUE(state->player().isFallbackActive());
    EXPECT_TRUE(state->fallbackActive());
    settle();
}

TEST_F(AppStateFixture, NewReadingStartsWithoutTheOldReadingsError)
{
    makeState();
    storeConsent();
    state->setInterpreterOn(false);
    // A 400 answer stops playback with a message, unlike the timeout used further down, which lets
    // the system voice go on.
    synthesisFailure = PlaybackFailure(BackendError::http(400, {}));
    state->playReading(reading(readingID(1), 2), std::nullopt, false);
    settle();
    ASSERT_EQ(state->player().errorMessage(), QStringLiteral("Server error (400). Please try again."));
    ASSERT_TRUE(state->needsCloudRecovery());

    synthesisFailure.reset();
    state->playReading(reading(readingID(2), 2), std::nullopt, false);
    // Checked before settle() as well as after it. The start itself has to clear the old error,
    // without waiting for the new reading's synthesis to succeed.
    EXPECT_TRUE(state->player().errorMessage().isEmpty());
    EXPECT_FALSE(state->needsCloudRecovery()) << "no Retry over the new reading";
    settle();
    EXPECT_TRUE(state->player().errorMessage().isEmpty());
}

// The cloud fails in a way that lets the system voice go on: service
// continuity reads the reading.
class ServiceContinuityTest : public AppStateFixture {
protected:
    // Leaves the system voice reading the session, with one slot spoken. It returns void because
    // the ASSERT macros need that.
    void startUnderContinuity(const ListeningSession &session)
    {
        makeState();
        storeConsent();
        state->setInterpreterOn(false);
        // Stays in force until a test resets it, so a retry fails again unless it is cleared
        // first.
        synthesisFailure = PlaybackFailure(TransportError { QNetworkReply::TimeoutError });
        store.save(session);
        state->reloadSessions();
        state->playReading(session, std::nullopt, false);
        settle();
        ASSERT_TRUE(state->serviceContinuityActive());
        ASSERT_TRUE(state->player().isFallbackActive());
        ASSERT_EQ(synth->spoken.size(), 1);
    }
};

// Retry, or a voice choice, while the system voice reads for service
// continuity: the current reading goes back to the cloud from its position.
TEST_F(ServiceContinuityTest, RetryOrAVoiceChoiceTakesTheReadingBackToTheCloud)
{
    struct Case {
        const char *name;
        bool pauseFirst;
        bool chooseVoice;
    } const cases[] = {
        { "Retry while reading", false, false },
        { "Retry after pausing", true, false },
        { "voice choice", false, true },
    };
    // Each round calls makeState() again through the helper. The helper's check for exactly one
    // spoken slot therefore also needs a fresh synth in each round.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ListeningSession session = reading(readingID(1), 3);
        // A position other than 0 tells the two outcomes apart: a reading restarted from the top
        // would end at 0 instead of 1.
        session.resumeSentenceIndex = 1;
        startUnderContinuity(session);
        synthesisFailure.reset();
        if (c.pauseFirst)
            state->togglePlayback(session);
        // Counted once the system voice is reading, so the one extra client below can only come
        // from the retry or the voice choice.
        const qsizetype clientsBefore = clients.size();

        if (c.chooseVoice)
            state->chooseVoiceID(QStringLiteral("dorin"));
        else
            state->retryCloudProcessing();
        settle();
        EXPECT_FALSE(state->serviceContinuityActive()) << c.name;
        EXPECT_FALSE(state->player().isFallbackActive()) << c.name;
        ASSERT_EQ(clients.size(), clientsBefore + 1) << c.name << ": a new client";
        EXPECT_EQ(lastClient()->synthesisRequests, 1) << c.name << ": the cloud is asked";
        EXPECT_EQ(state->player().currentSentenceIndex(), 1) << c.name;
        // Holds for the paused case too: a retry resumes the reading and does not just switch the
        // voice.
        EXPECT_TRUE(state->player().isPlaying()) << c.name;
    }
}

TEST_F(ServiceContinuityTest, RetryThatFailsAgainGoesBackToServiceContinuity)
{
    startUnderContinuity(reading(readingID(1), 3));
    const qsizetype clientsBefore = clients.size();
    // The timeout is still set, so this asks the cloud once, fails, and has to end where it began,
    // playing and without an error message.
    state->retryCloudProcessing();
    settle();
    ASSERT_EQ(clients.size(), clientsBefore + 1);
    EXPECT_EQ(lastClient()->synthesisRequests, 1);
    EXPECT_TRUE(state->serviceContinuityActive());
    EXPECT_TRUE(state->player().isFallbackActive());
    EXPECT_TRUE(state->player().isPlaying());
    EXPECT_TRUE(state->player().errorMessage().isEmpty());
    // One slot from the first fallback and one after the failed retry make two.
    EXPECT_EQ(synth->spoken.size(), 2) << "the system voice reads the slot again";
}

TEST_F(AppStateFixture, TwoResetsGiveTwoRequests)
{
    makeState();
    // C++ leaves the order of the two calls open, and the check does not depend on it.
    EXPECT_NE(state->resetForNewReading(), state->resetForNewReading());
    EXPECT_FALSE(state->homePlayback().pending);
}

} // namespace
} // namespace oravel::test
