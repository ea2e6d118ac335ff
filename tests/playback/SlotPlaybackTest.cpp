// A slot from its start to its end: deadline, outcomes, silences, gate stops,
// the system voice and rebinding.
#include "PlayerFixture.h"
#include "support/AudioFixtures.h"

#include <future>

namespace oravel::test {
namespace {

using namespace std::chrono_literals;
using Kind = BackendError::Kind;

class SlotPlayback : public PlayerFixture {
protected:
    void holdSynthesis()
    {
        backend->synthesisScript = [](const auto &) { return std::nullopt; };
    }
    void failSlot(const QString &slotID, PlaybackFailure failure)
    {
        backend->synthesisScript = [=](const FakePlaybackBackend::SynthesisCall &call)
            -> std::optional<FakePlaybackBackend::SynthesisReply> {
            if (call.slotID == slotID)
                return FakePlaybackBackend::failure(failure);
            return FakePlaybackBackend::audio(2);
        };
    }
    const QStringList threeSentences { QStringLiteral("One."), QStringLiteral("Two."),
        QStringLiteral("Three.") };
};

TEST_F(SlotPlayback, SlotsPlayInOrderWithSilencesAndTheReadingCompletes)
{
    load(reading(threeSentences));
    ASSERT_EQ(audio->queue.size(), 2u) << "the silence waits on the node right behind the slot";
    EXPECT_EQ(audio->queue.back().buffer.frameLength(), 180u) << "180 ms at 1000 Hz";
    hear();
    ASSERT_EQ(audio->queue.size(), 2u) << "as the silence begins, the next slot goes behind it";
    EXPECT_EQ(audio->queue.front().buffer.frameLength(), 180u);
    EXPECT_EQ(audio->queue.back().buffer.duration(), 2.0);
    EXPECT_EQ(engine->currentSentenceIndex(), 0);
    EXPECT_EQ(store->lastSaved().resumeSentenceIndex, 0);
    engine->persistProgress();
    EXPECT_EQ(store->lastSaved().resumeSentenceIndex, 1)
        << "during the silence the next slot is the resume point";
    hear();
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    EXPECT_FALSE(engine->isBuffering()) << "the next slot was already on the node";
    hear();
    hear();
    EXPECT_EQ(engine->currentSentenceIndex(), 2);
    ASSERT_EQ(audio->queue.size(), 1u) << "no silence after the last slot";
    hear();
    EXPECT_TRUE(audio->queue.empty());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(store->lastSaved().isCompleted, true);
    EXPECT_EQ(store->lastSaved().resumeSentenceIndex, 0);
    EXPECT_EQ(backend->synthesisedSlots(),
        (QStringList { QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2") }));
}

TEST_F(SlotPlayback, BufferEndingWhilePausedAdvancesOnPlayWithoutSilence)
{
    load(reading(threeSentences));
    audio->pause();
    auto head = std::move(audio->queue.front());
    audio->queue.pop_front();
    engine->pause();
    head.completion();
    EXPECT_EQ(audio->queue.size(), 1u) << "only the silence queued with the slot";
    engine->play();
    settle();
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    EXPECT_EQ(audio->queue.front().buffer.duration(), 2.0);
}

TEST_F(SlotPlayback, PausingDuringASilencePlaysItsRestThenAdvances)
{
    load(reading(threeSentences));
    hear();
    engine->pause();
    EXPECT_TRUE(audio->isPaused());
    EXPECT_EQ(store->lastSaved().resumeSentenceIndex, 1);
    engine->play();
    hear();
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
}

TEST_F(SlotPlayback, SilenceLengthsFollowTheSlotKindAndSpeed)
{
    struct Case {
        int ms;
        double speed;
        std::size_t frames;
    } const cases[] = {
        { 600, 0.75, 21600 },
        { 600, 1.0, 28800 },
        { 600, 2.0, 57600 },
        { 600, 3.0, 72000 },
        { 420, 1.5, 30240 },
        { 180, 0.5, 6480 },
        { 180, 2.5, 21600 },
    };
    for (const auto &c : cases) {
        const auto silence = PlaybackEngine::makeSilenceBuffer({ 48000, 2 }, c.ms, c.speed);
        ASSERT_TRUE(silence);
        EXPECT_EQ(silence->frameLength(), c.frames) << c.ms << " ms at " << c.speed;
    }
    EXPECT_FALSE(PlaybackEngine::makeSilenceBuffer({ 48000, 2 }, 0, 1.0));
}

TEST_F(SlotPlayback, TrimmedBufferDropsTheFirstSeconds)
{
    const AudioBuffer buffer = AudioBuffer::silence({ 48000, 2 }, 100000);
    EXPECT_EQ(PlaybackEngine::trimmedBuffer(buffer, 1.5).frameLength(), 28000u);
    EXPECT_EQ(PlaybackEngine::trimmedBuffer(buffer, 0).frameLength(), 100000u);
}

TEST_F(SlotPlayback, DeadlineSwitchesToTheSystemVoiceAndTheLateAudioIsDropped)
{
    holdSynthesis();
    load(reading(threeSentences));
    advance(19999ms);
    EXPECT_FALSE(engine->isFallbackActive());
    advance(1ms);
    EXPECT_TRUE(engine->isFallbackActive());
    EXPECT_FALSE(engine->isBuffering());
    EXPECT_EQ(availabilityFallbacks, 1);
    EXPECT_EQ(lastSpokenText(), QStringLiteral("One."));

    backend->answerSynthesis(QStringLiteral("s0"), FakePlaybackBackend::audio(2));
    settle();
    EXPECT_TRUE(audio->queue.empty()) << "the answer after 25 s is no longer current";
}

// A file opened for decoding whose first block never comes until released.
class StalledBlocks final : public PlaybackAudioFormat::BlockDecoder {
public:
    StalledBlocks(Mp3Decoder mp3, std::shared_future<void> release)
        : BlockDecoder(std::move(mp3))
        , m_release(std::move(release))
    {
    }
    std::expected<AudioBuffer, PlaybackAudioFormat::Failure> next() override
    {
        m_release.wait();
        return AudioBuffer {};
    }

private:
    std::shared_future<void> m_release;
};

// However a stream fails to give its first frame, the slot buffers and at
// the deadline the system voice reads it.
TEST_F(SlotPlayback, AStreamWithoutAFrameGoesToTheSystemVoiceAtTheDeadline)
{
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    useBlockOpener(
        [released](const QString &) -> std::expected<std::shared_ptr<PlaybackAudioFormat::BlockDecoder>,
                                        PlaybackAudioFormat::Failure> {
            auto mp3 = Mp3Decoder::open(QFile::encodeName(audioFixture("mono-24k.mp3")).constData(), 60);
            if (!mp3)
                return std::unexpected(PlaybackAudioFormat::Failure::cannotOpen);
            return std::make_shared<StalledBlocks>(std::move(*mp3), released);
        });
    ListeningSession session = reading(threeSentences);
    storeAudio(session, 0, 2);
    load(session);
    EXPECT_TRUE(engine->isBuffering());
    advance(19999ms);
    EXPECT_FALSE(engine->isFallbackActive());
    EXPECT_TRUE(engine->isBuffering());
    advance(1ms);
    EXPECT_TRUE(engine->isFallbackActive());
    EXPECT_EQ(lastSpokenText(), QStringLiteral("One."));
    release.set_value();
    settle();
    EXPECT_TRUE(audio->queue.empty());
}

TEST_F(SlotPlayback, EmptyAudioGoesToTheSystemVoice)
{
    backend->synthesisScript = [](const auto &) { return FakePlaybackBackend::audio(0); };
    load(reading(threeSentences));
    EXPECT_TRUE(engine->isFallbackActive());
    EXPECT_EQ(synth->spoken.size(), 1);
}

TEST_F(SlotPlayback, StartOffsetPastTheAudioEndsTheSlotAtOnce)
{
    auto session = reading(threeSentences);
    storeAudio(session, 0, 2);
    session.resumeOffsetSeconds = 5;
    load(session);
    EXPECT_EQ(engine->currentSentenceIndex(), 1) << "no audio was scheduled, so no silence either";
    ASSERT_EQ(audio->scheduledHistory.size(), 2u) << "the next slot and its silence";
    EXPECT_EQ(audio->queue.front().buffer.duration(), 2.0);
}

TEST_F(SlotPlayback, GateErrorsStopAndAreHandedOver)
{
    for (const Kind kind :
        { Kind::accountRequired, Kind::studioVoiceRequiresAccount, Kind::cloudProcessingChoiceRequired }) {
        gates.clear();
        failSlot(QStringLiteral("s1"), BackendError::of(kind));
        auto session = reading(threeSentences);
        session.id = QStringLiteral("gate-%1").arg(static_cast<int>(kind));
        storeAudio(session, 0, 2);
        load(session);
        hear();
        hear();
        ASSERT_EQ(gates.size(), 1) << static_cast<int>(kind);
        EXPECT_EQ(gates.first(), BackendError::of(kind));
        EXPECT_FALSE(engine->isPlaying());
        EXPECT_FALSE(engine->isBuffering());
        EXPECT_FALSE(engine->isFallbackActive());
        EXPECT_TRUE(engine->errorMessage().isEmpty());
        EXPECT_EQ(store->lastSaved().resumeSentenceIndex, 1);
    }
}

TEST_F(SlotPlayback, GateStopCancelsARunningPrefetch)
{
    backend->synthesisScript = [](const FakePlaybackBackend::SynthesisCall &call)
        -> std::optional<FakePlaybackBackend::SynthesisReply> {
        if (call.slotID == QStringLiteral("s2"))
            return FakePlaybackBackend::failure(BackendError::of(Kind::accountRequired));
        return std::nullopt;
    };
    auto session = reading(threeSentences);
    storeAudio(session, 0, 2);
    load(session);
    ASSERT_EQ(backend->synthesisedSlots(), QStringList { QStringLiteral("s1") });
    engine->seek(2);
    settle();
    ASSERT_EQ(gates.size(), 1);
    EXPECT_TRUE(backend->synthesisCalls.first().reply->isAnswered()) << "the prefetch was cancelled";
    EXPECT_EQ(store->lastSaved().resumeSentenceIndex, 2);
}

struct OutcomeCase {
    const char *name;
    PlaybackFailure failure;
    bool systemVoice;
    QString message;
};

TEST_F(SlotPlayback, FailuresGoToTheSystemVoiceOrStopWithTheirSentence)
{
    const OutcomeCase cases[] = {
        { "server fault", BackendError::http(503, {}), true, {} },
        { "busy review", BackendError::http(409, QStringLiteral(R"({"error":"review_request_busy"})")), true,
            {} },
        { "timeout", TransportError { QNetworkReply::TimeoutError }, true, {} },
        { "undecodable audio", PlaybackContinuity::AudioFailure::decoding, true, {} },
        { "refused request", BackendError::http(400, {}), false,
            QStringLiteral("Server error (400). Please try again.") },
        { "transport cancelled", TransportError { QNetworkReply::OperationCanceledError }, false, {} },
    };
    for (const auto &c : cases) {
        failSlot(QStringLiteral("s0"), c.failure);
        auto session = reading(threeSentences);
        session.resumeOffsetSeconds = 0.25;
        load(session);
        EXPECT_EQ(engine->isFallbackActive(), c.systemVoice) << c.name;
        EXPECT_EQ(engine->isPlaying(), c.systemVoice) << c.name;
        EXPECT_FALSE(engine->isBuffering()) << c.name;
        if (!c.systemVoice) {
            EXPECT_FALSE(engine->errorMessage().isEmpty()) << c.name;
            if (!c.message.isEmpty()) {
                EXPECT_EQ(engine->errorMessage(), c.message) << c.name;
            }
            EXPECT_DOUBLE_EQ(store->lastSaved().resumeOffsetSeconds, 0.25) << c.name;
        }
    }
}

TEST_F(SlotPlayback, ACancellationOfTheCurrentSlotStartsItAgain)
{
    int calls = 0;
    backend->synthesisScript = [&](const auto &) -> std::optional<FakePlaybackBackend::SynthesisReply> {
        if (++calls == 1)
            return FakePlaybackBackend::failure(Cancelled {});
        return FakePlaybackBackend::audio(2);
    };
    load(reading(threeSentences));
    EXPECT_EQ(backend->synthesisedSlots().count(QStringLiteral("s0")), 2);
    ASSERT_FALSE(audio->queue.empty());
    EXPECT_EQ(audio->queue.front().buffer.duration(), 2.0);
    EXPECT_TRUE(engine->errorMessage().isEmpty());
}

// A backend that answers a stale request with a cancellation at once would
// otherwise restart the slot for ever, inside the failure itself.
TEST_F(SlotPlayback, ACancellationLoopIsCutAfterThreeRestartsWithinASecond)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds between; // clock time each cancelled request takes
        int cancellations;
        bool plays;
        int requests;
    } const cases[] = {
        { "at once, for ever", 0ms, 1000, false, 4 },
        { "spread over more than a second", 600ms, 5, true, 6 },
    };
    for (const auto &c : cases) {
        int calls = 0;
        backend = std::make_shared<FakePlaybackBackend>();
        backend->synthesisScript = [&](const FakePlaybackBackend::SynthesisCall &call)
            -> std::optional<FakePlaybackBackend::SynthesisReply> {
            if (call.slotID != QStringLiteral("s0"))
                return FakePlaybackBackend::audio(2);
            clock->advance(c.between);
            if (++calls <= c.cancellations)
                return FakePlaybackBackend::failure(Cancelled {});
            return FakePlaybackBackend::audio(2);
        };
        auto session = reading(threeSentences);
        session.id = QString::fromLatin1(c.name);
        engine->clearErrorMessage();
        load(session);
        settle();
        EXPECT_EQ(backend->synthesisedSlots().count(QStringLiteral("s0")), c.requests) << c.name;
        EXPECT_EQ(engine->isPlaying(), c.plays) << c.name;
        EXPECT_FALSE(engine->isBuffering()) << c.name;
        EXPECT_EQ(engine->errorMessage().isEmpty(), c.plays) << c.name;
    }
}

// An audio failure never reaches the user: one that arrives while paused
// during buffering hands the slot to the system voice when play resumes.
TEST_F(SlotPlayback, ContinuableFailureWhilePausedSwitchesToTheSystemVoiceOnPlay)
{
    holdSynthesis();
    load(reading(threeSentences));
    engine->pause();
    ASSERT_TRUE(backend->answerSynthesis(
        QStringLiteral("s0"), FakePlaybackBackend::failure(TransportError { QNetworkReply::TimeoutError })));
    settle();
    EXPECT_TRUE(engine->errorMessage().isEmpty());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(engine->isBuffering());
    EXPECT_FALSE(engine->isFallbackActive());

    engine->play();
    settle();
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_TRUE(engine->isFallbackActive());
    EXPECT_EQ(lastSpokenText(), QStringLiteral("One."));
    EXPECT_EQ(backend->synthesisedSlots().count(QStringLiteral("s0")), 1) << "the failure is not asked again";
    EXPECT_TRUE(engine->errorMessage().isEmpty());
}

// The system voice's elapsed time is not a place in the slot's cloud audio.
TEST_F(SlotPlayback, PauseDuringTheSystemVoiceSavesTheSlotStart)
{
    holdSynthesis();
    auto session = reading(threeSentences);
    load(session);
    advance(20s);
    ASSERT_TRUE(engine->isFallbackActive());
    synth->startCurrent();
    settle();
    advance(3s);
    engine->pause();
    EXPECT_EQ(store->lastSaved().resumeSentenceIndex, 0);
    EXPECT_DOUBLE_EQ(store->lastSaved().resumeOffsetSeconds, 0);

    ListeningSession saved = store->lastSaved();
    storeAudio(saved, 0, 2);
    load(saved);
    ASSERT_FALSE(audio->queue.empty());
    EXPECT_EQ(engine->currentSentenceIndex(), 0) << "the slot was not skipped";
    EXPECT_DOUBLE_EQ(audio->queue.front().buffer.duration(), 2.0) << "its cloud audio plays from the start";
}

TEST_F(SlotPlayback, RememberedContinuableFailureSwitchesWithoutAskingAgain)
{
    failSlot(QStringLiteral("s1"), BackendError::http(503, {}));
    load(reading(threeSentences));
    ASSERT_EQ(backend->synthesisedSlots().count(QStringLiteral("s1")), 1) << "the prefetch failed";
    hear();
    hear();
    EXPECT_TRUE(engine->isFallbackActive());
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    EXPECT_EQ(lastSpokenText(), QStringLiteral("Two."));
    EXPECT_EQ(backend->synthesisedSlots().count(QStringLiteral("s1")), 1);
}

TEST_F(SlotPlayback, RememberedRefusalIsShownWithoutAskingAgain)
{
    failSlot(QStringLiteral("s1"), BackendError::http(404, {}));
    load(reading(threeSentences));
    hear();
    hear();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->errorMessage(), QStringLiteral("Server error (404). Please try again."));
    EXPECT_EQ(backend->synthesisedSlots().count(QStringLiteral("s1")), 1);
}

TEST_F(SlotPlayback, SystemVoiceReadsSlotsWithGapsAndStoredAudioStillPlays)
{
    auto session
        = reading({ QStringLiteral("It costs $5."), QStringLiteral("Stored."), QStringLiteral("Last.") });
    session.sentences[2].slotKind = SlotKind::table;
    session.sentences[2].text = kTable;
    storeAudio(session, 1, 2);
    holdSynthesis();
    load(session);
    advance(20s);
    ASSERT_TRUE(engine->isFallbackActive());
    EXPECT_EQ(lastSpokenText(), SpokenFormNormalizer::normalize(QStringLiteral("It costs $5.")));
    EXPECT_NE(lastSpokenText(), QStringLiteral("It costs $5.")) << "the system voice reads the spoken form";
    synth->startCurrent();
    settle();
    advance(1s);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 1.0);
    synth->finishCurrent();
    settle();
    advance(99ms);
    EXPECT_EQ(engine->currentSentenceIndex(), 0) << "the gap is the pause less 80 ms";
    advance(1ms);
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    ASSERT_EQ(audio->queue.size(), 2u) << "a slot whose cloud audio is stored plays it, its silence behind";
    EXPECT_EQ(synth->spoken.size(), 1);
    hear();
    hear();
    EXPECT_EQ(engine->currentSentenceIndex(), 2);
    EXPECT_EQ(lastSpokenText(), SpokenFormNormalizer::normalize(TableDetection::fallbackSpeech(kTable)))
        << "a table is read in its spoken form";
}

TEST_F(SlotPlayback, SystemVoiceGapEndingWhilePausedAdvancesOnPlay)
{
    holdSynthesis();
    load(reading(threeSentences));
    advance(20s);
    synth->startCurrent();
    synth->finishCurrent();
    settle();
    engine->pause();
    advance(1s);
    EXPECT_EQ(engine->currentSentenceIndex(), 0);
    engine->play();
    settle();
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    EXPECT_EQ(lastSpokenText(), QStringLiteral("Two."));
}

// Play after a pause goes on with the same utterance, from where it stopped.
TEST_F(SlotPlayback, PlayAfterPausingTheSystemVoiceResumesItsUtterance)
{
    holdSynthesis();
    const QString longText(160, u'a');
    load(reading({ longText, longText }));
    advance(20s);
    synth->startCurrent();
    settle();
    advance(2s);
    engine->pause();
    EXPECT_TRUE(synth->isPaused());
    advance(5s);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 2.0) << "the position is frozen while paused";
    engine->play();
    EXPECT_FALSE(synth->isPaused());
    EXPECT_EQ(synth->spoken.size(), 1) << "resumed, not spoken again";
    advance(1s);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 3.0);
}

// However a pause falls around the end of a slot the system voice read, play
// goes on with the next slot once the rest of the wait after it has passed.
TEST_F(SlotPlayback, PauseAroundTheEndOfASystemVoiceSlot)
{
    struct Case {
        const char *name;
        bool finishWhilePaused;
        std::chrono::milliseconds waitAfterPlay;
    } const cases[] = {
        { "finished while paused", true, 0ms },
        { "paused and played during the wait", false, 50ms },
    };
    holdSynthesis();
    for (const auto &c : cases) {
        load(reading(threeSentences));
        advance(20s);
        synth->startCurrent();
        if (!c.finishWhilePaused)
            synth->finishCurrent();
        settle();
        engine->pause();
        if (c.finishWhilePaused)
            synth->finishCurrent();
        advance(50ms);
        EXPECT_EQ(engine->currentSentenceIndex(), 0) << c.name;
        engine->play();
        settle();
        if (c.waitAfterPlay > 0ms) {
            EXPECT_EQ(engine->currentSentenceIndex(), 0) << c.name << ": the wait goes on";
            advance(c.waitAfterPlay);
        }
        EXPECT_EQ(engine->currentSentenceIndex(), 1) << c.name;
        EXPECT_EQ(lastSpokenText(), QStringLiteral("Two.")) << c.name;
    }
}

TEST_F(SlotPlayback, SystemVoiceFinishingWhilePausedInTheLastSlotCompletes)
{
    holdSynthesis();
    auto session = reading(threeSentences);
    session.resumeSentenceIndex = 2;
    load(session);
    advance(20s);
    synth->startCurrent();
    settle();
    engine->pause();
    synth->finishCurrent();
    settle();
    EXPECT_EQ(store->lastSaved().isCompleted, true);
}

TEST_F(SlotPlayback, SystemVoiceFailureStopsWithTheLinuxSentence)
{
    holdSynthesis();
    load(reading(threeSentences));
    advance(20s);
    synth->startCurrent();
    synth->cancelCurrent();
    settle();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->errorMessage(),
        QStringLiteral("Audio playback is unavailable. Check your computer’s sound output and try again."));
}

TEST_F(SlotPlayback, StoredSpokenTextIsWhatTheSystemVoiceReads)
{
    auto session = reading(threeSentences);
    session.sentences[0].spokenText = QStringLiteral("Interpreted one.");
    holdSynthesis();
    load(session);
    advance(20s);
    EXPECT_EQ(lastSpokenText(), QStringLiteral("Interpreted one."));
}

TEST_F(SlotPlayback, AudioEngineThatCannotStartReadsTheWholeReadingWithTheSystemVoice)
{
    audio->refuseStart = true;
    auto session = reading(threeSentences);
    storeAudio(session, 1, 2);
    load(session);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_TRUE(engine->isFallbackActive());
    synth->startCurrent();
    synth->finishCurrent();
    settle();
    advance(100ms);
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    EXPECT_EQ(synth->spoken.size(), 2) << "stored audio is not used when the whole reading is native";
}

TEST_F(SlotPlayback, RebindWhileALaterSlotBuffersStartsItAgain)
{
    auto session = reading(threeSentences);
    storeAudio(session, 0, 2);
    holdSynthesis();
    load(session);
    hear();
    hear();
    ASSERT_EQ(engine->currentSentenceIndex(), 1);
    ASSERT_TRUE(engine->isBuffering()) << "s1 waits for its prefetch";
    ASSERT_FALSE(audio->isPlaying());

    auto next = std::make_shared<FakePlaybackBackend>();
    next->synthesisScript = backend->synthesisScript;
    engine->rebind(next);
    settle();
    EXPECT_TRUE(engine->isBuffering());
    ASSERT_EQ(next->synthesisedSlots(), QStringList { QStringLiteral("s1") })
        << "the buffering slot started again";
    backend->answerSynthesis(QStringLiteral("s1"), FakePlaybackBackend::audio(9));
    next->answerSynthesis(QStringLiteral("s1"), FakePlaybackBackend::audio(2));
    settle();
    ASSERT_EQ(audio->queue.size(), 2u) << "the slot and the silence behind it";
    EXPECT_EQ(audio->queue.front().buffer.duration(), 2.0) << "only the new client's audio plays";
    EXPECT_TRUE(audio->isPlaying());
}

TEST_F(SlotPlayback, RebindWhileAudioPlaysOnlyReplacesTheClient)
{
    load(reading(threeSentences));
    const qint64 revision = engine->clientEpoch().revision;
    auto next = std::make_shared<FakePlaybackBackend>();
    engine->rebind(next);
    settle();
    EXPECT_EQ(engine->clientEpoch().revision, revision + 2);
    EXPECT_TRUE(next->synthesisCalls.isEmpty());
    EXPECT_EQ(audio->scheduledHistory.size(), 2u) << "the slot and its silence, scheduled once";
    EXPECT_EQ(next->resets.size(), 1);
}

} // namespace
} // namespace oravel::test
