#include "AppStateFixture.h"

namespace oravel::test {
namespace {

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

class AppStateStartTest : public AppStateFixture, public testing::WithParamInterface<StartCase> {};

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
    state->playReading(session, std::nullopt, false);
    EXPECT_TRUE(state->isPlaying(session.id)); // starting
    settle();
    ASSERT_TRUE(state->player().session());
    EXPECT_EQ(state->player().currentSentenceIndex(), row.startSentence);
    EXPECT_DOUBLE_EQ(state->player().currentOffset(), row.startOffset);
    EXPECT_EQ(state->epoch().playbackGeneration, state->epoch().generation);
    EXPECT_FALSE(state->startingSessionID());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppStateStartTest,
    testing::Values(StartCase{"StoredPosition", 4, {}, 2, 1.5, false, 2, 1.5},
                    StartCase{"CompletedStartsAtTheFirstSlot", 4, {{1, 2}, {3}}, 3, 2.0, true, 1, 0},
                    StartCase{"PastTheEndIsClamped", 3, {}, 9, 0.5, false, 2, 0.5},
                    StartCase{"ClampedIntoALongSlotRestartsIt", 3, {{0}, {1, 2}}, 9, 0.5, false, 1, 0},
                    StartCase{"MidSlotRestartsTheSlot", 4, {{0, 1, 2}, {3}}, 1, 3.0, false, 0, 0},
                    StartCase{"SlotStartKeepsTheOffset", 4, {{0}, {1, 2}, {3}}, 1, 3.0, false, 1, 3.0},
                    StartCase{"NoSentences", 0, {}, 0, 0, false, 0, 0}),
    [](const testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

TEST_F(AppStateFixture, StaleRequestChangesNothing)
{
    makeState();
    storeConsent();
    const ListeningSession session = reading(readingID(1), 2);
    state->startPlayback(session, QUuid::createUuid(), false, 0, false);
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
    EXPECT_FALSE(settings->string(QStringLiteral("voiceID")));
}

TEST_F(AppStateFixture, StudioDefaultVoiceWhileSignedOutWaitsForSignIn)
{
    settings->setString(QStringLiteral("newReadingVoiceMode"), QStringLiteral("default"));
    settings->setString(QStringLiteral("newReadingDefaultVoiceID"), QStringLiteral("selka"));
    makeState();
    storeConsent();
    const ListeningSession session = reading(readingID(1), 1);
    const QUuid request = state->resetForNewReading();
    state->beginCloudProcessing(session, request, {});
    settle();
    EXPECT_TRUE(state->showAccountGate());
    EXPECT_FALSE(state->player().session());
    EXPECT_FALSE(state->importActivity().isActive());
    ASSERT_TRUE(state->pendingNewReadingVoice());
    EXPECT_EQ(state->pendingNewReadingVoice()->request, request);
    EXPECT_EQ(state->pendingNewReadingVoice()->voice.id, QStringLiteral("selka"));
    EXPECT_EQ(state->pendingSessionAfterGate(), session);
}

TEST_F(AppStateFixture, WithoutConsentANewReadingIsHeldAndReadingWithAudioPlays)
{
    makeState();
    const ListeningSession fresh = reading(readingID(1), 1);
    state->startPlayback(fresh, state->readingRequest(), false, 0, true);
    EXPECT_EQ(state->pendingCloudSession(), fresh);
    EXPECT_TRUE(state->showCloudProcessingConsent());

    ListeningSession synthesised = reading(readingID(2), 1);
    synthesised.sentences[0].audioFileName = QStringLiteral("sentence-0.mp3");
    state->startPlayback(synthesised, state->readingRequest(), false, 0, true);
    EXPECT_EQ(state->startingSessionID(), synthesised.id);
    settle();
}

TEST_F(AppStateFixture, WithoutConsentDuringOnboardingNoSecondSheetOpens)
{
    makeState();
    state->setShowOnboarding(true);
    state->startPlayback(reading(readingID(1), 1), state->readingRequest(), false, 0, true);
    EXPECT_TRUE(state->pendingCloudSession());
    EXPECT_FALSE(state->showCloudProcessingConsent());
}

TEST_F(AppStateFixture, ServiceContinuityStartsWithTheSystemVoice)
{
    makeState();
    storeConsent();
    state->enterServiceContinuityFallback();
    const ListeningSession session = reading(readingID(1), 2);
    state->startPlayback(session, state->readingRequest(), false, 0, true);
    EXPECT_FALSE(state->startingSessionID());
    ASSERT_TRUE(state->player().session());
    EXPECT_TRUE(state->player().isFallbackActive());
    EXPECT_TRUE(state->fallbackActive());
    settle();
}

TEST_F(AppStateFixture, TwoResetsGiveTwoRequests)
{
    makeState();
    EXPECT_NE(state->resetForNewReading(), state->resetForNewReading());
    EXPECT_FALSE(state->homePlayback().pending);
}

} // namespace
} // namespace oravel::test
