// Loading, resume points, pause and play, skips, sentence navigation, speed.
#include "PlayerFixture.h"

#include <cmath>
#include <functional>

namespace oravel::test {
namespace {

using namespace std::chrono_literals;

class PlaybackTransport : public PlayerFixture { };

TEST_F(PlaybackTransport, PlayWithoutAReadingDoesNothing)
{
    engine->play();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_TRUE(audio->queue.empty());
}

// The slots asked about are those of the reading as it is now.
TEST_F(PlaybackTransport, SlotQueriesFollowAChangeOfTheReading)
{
    auto session = reading({ QStringLiteral("A."), QStringLiteral("[image]"), QStringLiteral("C.") });
    session.sentences[1].slotID = QStringLiteral("img");
    session.sentences[1].slotKind = SlotKind::imageAlt;
    load(session, false, false);
    EXPECT_FALSE(engine->isInCurrentSlot(1));
    EXPECT_FALSE(engine->hasAudio(1));
    ASSERT_EQ(engine->applyImageDescription(
                  QStringLiteral("R1"), QStringLiteral("img"), QStringLiteral("A chart."), true),
        std::optional(true));
    EXPECT_EQ(engine->slotAfterCurrent(PlaybackSlot { .id = QStringLiteral("s0") })->text,
        QStringLiteral("A chart."));

    session.sentences[0].slotID = QStringLiteral("img");
    storeAudio(session, 0, 1.0);
    load(session, false, false);
    EXPECT_TRUE(engine->isInCurrentSlot(1)) << "one slot of two sentences now";
    EXPECT_TRUE(engine->hasAudio(1));
    EXPECT_EQ(
        engine->slotAfterCurrent(PlaybackSlot { .id = QStringLiteral("img") })->id, QStringLiteral("s2"));
}

TEST_F(PlaybackTransport, PlaysFromTheSavedResumePoint)
{
    auto session = reading({ QStringLiteral("One."), QStringLiteral("Two."), QStringLiteral("Three.") });
    storeAudio(session, 1, 4.0);
    session.resumeSentenceIndex = 1;
    session.resumeOffsetSeconds = 1.5;
    load(session);

    EXPECT_TRUE(engine->isPlaying());
    EXPECT_FALSE(engine->isBuffering());
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    ASSERT_EQ(audio->queue.size(), 2u) << "the slot and the silence behind it";
    EXPECT_DOUBLE_EQ(audio->queue.front().buffer.duration(), 2.5)
        << "the stored audio is trimmed to the offset";
    EXPECT_EQ(backend->synthesisedSlots(), QStringList { QStringLiteral("s2") })
        << "only the next slot is fetched";

    advance(1s);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 2.5);
}

TEST_F(PlaybackTransport, ResumeInsideASlotStartsAtItsFirstSentence)
{
    auto session = reading({ QStringLiteral("One."), QStringLiteral("Two."), QStringLiteral("Three.") });
    for (auto &sentence : session.sentences)
        sentence.slotID = QStringLiteral("A");
    session.resumeSentenceIndex = 2;
    session.resumeOffsetSeconds = 3;
    load(session, false, false);
    EXPECT_EQ(engine->currentSentenceIndex(), 0);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 0);
}

TEST_F(PlaybackTransport, CompletedReadingRestartsFromTheFirstSlot)
{
    auto session = reading({ QStringLiteral("One."), QStringLiteral("Two.") });
    session.isCompleted = true;
    session.resumeSentenceIndex = 1;
    backend->synthesisScript = [](const auto &) { return std::nullopt; };
    load(session);
    EXPECT_EQ(engine->currentSentenceIndex(), 0);
    ASSERT_FALSE(store->saves.isEmpty());
    EXPECT_EQ(store->saves.first().resumeSentenceIndex, 0)
        << "the restart point is saved before the slot starts";
    EXPECT_EQ(store->saves.first().isCompleted, false);
}

// A reading heard to its end stays so through a stop or a pause; a move
// inside it (from its start, where it was loaded) takes it up again there.
TEST_F(PlaybackTransport, ACompletedReadingStaysCompletedUntilPlayedOrMoved)
{
    struct Case {
        const char *name;
        std::function<void(PlaybackEngine &)> act;
        bool completed;
        qint64 resumeIndex;
    } const cases[] = {
        { "stop", [](PlaybackEngine &player) { player.stop(); }, true, 0 },
        { "pause", [](PlaybackEngine &player) { player.pause(); }, true, 0 },
        { "seek", [](PlaybackEngine &player) { player.seek(2); }, false, 2 },
        { "next slot", [](PlaybackEngine &player) { player.nextSlot(); }, false, 1 },
    };
    for (const auto &c : cases) {
        auto session = reading({ QStringLiteral("One."), QStringLiteral("Two."), QStringLiteral("Three.") });
        session.isCompleted = true;
        load(session, false, false);
        c.act(*engine);
        engine->persistProgress();
        EXPECT_EQ(store->lastSaved().isCompleted, c.completed) << c.name;
        EXPECT_EQ(store->lastSaved().resumeSentenceIndex, c.resumeIndex) << c.name;
    }
}

TEST_F(PlaybackTransport, PauseWhileBufferingDropsTheLateAudioAndPlayUsesTheStoredCopy)
{
    backend->synthesisScript = [](const auto &) { return std::nullopt; };
    load(reading({ QStringLiteral("One."), QStringLiteral("Two.") }));
    EXPECT_TRUE(engine->isBuffering());
    engine->pause();
    EXPECT_FALSE(engine->isPlaying());

    backend->answerSynthesis(QStringLiteral("s0"), FakePlaybackBackend::audio(2));
    settle();
    EXPECT_FALSE(engine->isBuffering());
    EXPECT_TRUE(audio->queue.empty()) << "nothing plays while paused";
    EXPECT_TRUE(engine->session()->sentences.at(0).audioFileName.has_value());

    engine->play();
    settle();
    EXPECT_EQ(audio->queue.size(), 2u) << "the slot and the silence behind it";
    EXPECT_EQ(backend->synthesisCalls.size(), 2) << "s0 once, then the prefetch of s1";
    advance(20s);
    EXPECT_FALSE(engine->isFallbackActive()) << "the deadline stayed cancelled";
}

TEST_F(PlaybackTransport, PauseAndPlayBeforeTheAudioArrivesRearmsTheDeadline)
{
    backend->synthesisScript = [](const auto &) { return std::nullopt; };
    load(reading({ QStringLiteral("One."), QStringLiteral("Two.") }));
    advance(10s);
    engine->pause();
    engine->play();
    advance(15s);
    EXPECT_FALSE(engine->isFallbackActive()) << "the deadline counts from the new play";
    backend->answerSynthesis(QStringLiteral("s0"), FakePlaybackBackend::audio(2));
    settle();
    EXPECT_EQ(audio->queue.size(), 2u) << "the audio plays when it arrives";
    EXPECT_EQ(backend->synthesisedSlots().count(QStringLiteral("s0")), 1)
        << "the running request was not sent again";
}

TEST_F(PlaybackTransport, PauseBanksTheCloudPositionAndPlayResumesTheNode)
{
    load(reading({ QStringLiteral("One."), QStringLiteral("Two.") }));
    advance(1500ms);
    engine->pause();
    EXPECT_TRUE(audio->isPaused());
    EXPECT_DOUBLE_EQ(store->lastSaved().resumeOffsetSeconds, 1.5);
    advance(5s);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 1.5) << "the position is frozen while paused";
    engine->play();
    EXPECT_FALSE(audio->isPaused());
    EXPECT_EQ(audio->scheduledHistory.size(), 2u)
        << "the slot and its silence were resumed, not scheduled again";
    advance(500ms);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 2.0);
}

struct SkipCase {
    const char *name;
    bool storedDurations;
    int startSlot;
    double startOffset;
    double seconds;
    qint64 expectedIndex;
    double expectedOffset;
};

// Three slots of 10 s each: stored as durations, or estimated from 160-character texts.
TEST_F(PlaybackTransport, SkipsMoveAcrossSlots)
{
    const SkipCase cases[] = {
        { "back from early in the first slot", true, 0, 5, -15, 0, 0 },
        { "back from the third slot", true, 2, 5, -15, 1, 0 },
        { "back far from the third slot", false, 2, 5, -22, 0, 3 },
        { "forward into the next slot", true, 0, 5, 15, 1, 10 },
        { "forward to exactly a slot's end stays", false, 0, 0, 10, 0, 10 },
        { "forward across two slots", false, 0, 9, 15, 2, 4 },
        { "forward past the last slot stays in it", true, 2, 7, 15, 2, 22 },
    };
    const QString longText(160, u'a');
    for (const auto &c : cases) {
        auto session = reading({ longText, longText, longText });
        for (qint64 i = 0; i < 3 && c.storedDurations; ++i)
            session.sentences[i].durationSeconds = 10;
        session.resumeSentenceIndex = c.startSlot;
        session.resumeOffsetSeconds = c.startOffset;
        load(session, false, false);
        engine->skip(c.seconds);
        EXPECT_EQ(engine->currentSentenceIndex(), c.expectedIndex) << c.name;
        EXPECT_DOUBLE_EQ(engine->currentOffset(), c.expectedOffset) << c.name;
        EXPECT_EQ(store->lastSaved().resumeSentenceIndex, c.expectedIndex) << c.name;
    }
}

TEST_F(PlaybackTransport, ShortTextsCountAsOneSecond)
{
    auto session
        = reading({ QStringLiteral("Eight ch"), QStringLiteral("Eight ch"), QStringLiteral("Eight ch") });
    session.resumeSentenceIndex = 2;
    load(session, false, false);
    engine->skip(-1.5);
    EXPECT_EQ(engine->currentSentenceIndex(), 0) << "0.5 s estimates would have stopped at offset 0";
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 0.5);
}

TEST_F(PlaybackTransport, SkipPastTheEndOfTheLastSlotCompletesTheReading)
{
    auto session = reading({ QStringLiteral("One."), QStringLiteral("Two.") });
    storeAudio(session, 0, 4);
    storeAudio(session, 1, 4);
    session.resumeSentenceIndex = 1;
    session.resumeOffsetSeconds = 1;
    load(session);
    engine->skip(15);
    settle();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(store->lastSaved().isCompleted, true);
    EXPECT_EQ(store->lastSaved().resumeSentenceIndex, 0);
}

TEST_F(PlaybackTransport, SentenceNavigation)
{
    auto session
        = reading({ QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C."), QStringLiteral("D.") });
    session.sentences[1].slotID = QStringLiteral("pair");
    session.sentences[2].slotID = QStringLiteral("pair");
    load(session, false, false);

    engine->previousSlot();
    EXPECT_EQ(engine->currentSentenceIndex(), 0) << "previous in the first slot goes to sentence 0";
    engine->nextSlot();
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    engine->seek(2);
    EXPECT_EQ(engine->currentSentenceIndex(), 1) << "a seek inside a slot starts at its first sentence";
    EXPECT_TRUE(engine->isInCurrentSlot(2));
    engine->nextSlot();
    EXPECT_EQ(engine->currentSentenceIndex(), 3);
    engine->nextSlot();
    EXPECT_EQ(engine->currentSentenceIndex(), 3) << "next in the last slot does nothing";
    engine->previousSlot();
    EXPECT_EQ(engine->currentSentenceIndex(), 1);
    engine->seek(-1);
    engine->seek(4);
    EXPECT_EQ(engine->currentSentenceIndex(), 1) << "seeks outside the reading change nothing";
}

TEST_F(PlaybackTransport, SeekWhilePlayingStartsTheTargetSlot)
{
    load(reading({ QStringLiteral("A."), QStringLiteral("B."), QStringLiteral("C.") }));
    engine->seek(2);
    settle();
    EXPECT_EQ(engine->currentSentenceIndex(), 2);
    ASSERT_EQ(audio->queue.size(), 1u) << "the old slot's buffer is gone";
    hear();
    EXPECT_EQ(store->lastSaved().isCompleted, true) << "the late completion of the old slot did nothing";
}

TEST_F(PlaybackTransport, SpeedChangeMidSlotKeepsThePosition)
{
    auto session = reading({ QStringLiteral("One."), QStringLiteral("Two.") });
    storeAudio(session, 0, 20);
    load(session);
    advance(2s);
    engine->setSpeed(2.0);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 2.0) << "no jump at the change";
    advance(1s);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 4.0);

    engine->setSpeed(3.0);
    EXPECT_DOUBLE_EQ(engine->speed(), 3.0);
    EXPECT_FLOAT_EQ(audio->timePitchRate(), 2.5f);
    advance(2s);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 9.0) << "the clamped rate is the one playing";
    engine->pause();
    EXPECT_DOUBLE_EQ(store->lastSaved().resumeOffsetSeconds, 9.0);

    engine->setSpeed(0.5);
    EXPECT_FLOAT_EQ(audio->timePitchRate(), 0.75f);
    engine->play();
    advance(4s);
    EXPECT_DOUBLE_EQ(engine->currentOffset(), 12.0);
}

TEST_F(PlaybackTransport, ConfigureWithTheSameSettingsKeepsPrefetchedWork)
{
    load(reading({ QStringLiteral("One."), QStringLiteral("Two."), QStringLiteral("Three.") }));
    const auto savesBefore = store->saves.size();
    engine->configure(engine->voice(), false);
    EXPECT_EQ(store->saves.size(), savesBefore);
    EXPECT_TRUE(engine->hasAudio(1));
}

TEST_F(PlaybackTransport, ConfigureDiscardsUpcomingAudioAndFetchesAgain)
{
    load(reading({ QStringLiteral("One."), QStringLiteral("Two."), QStringLiteral("Three.") }));
    ASSERT_TRUE(engine->hasAudio(1));
    Voice other = engine->voice();
    other.id = QStringLiteral("dorin");
    engine->configure(other, false);
    EXPECT_EQ(backend->synthesisCalls.last().voiceID, QStringLiteral("dorin"))
        << "the next slot is fetched again";
    EXPECT_TRUE(engine->session()->sentences.at(0).audioFileName.has_value())
        << "the playing slot keeps its audio";
}

// A voice change while the next slot's old-voice audio is on its way (or
// already waiting behind the silence): that audio is neither stored nor
// heard; the slot is asked for again in the new voice.
TEST_F(PlaybackTransport, VoiceChangeReachesTheNextSlotEvenWhenItsAudioIsUnderWay)
{
    struct Case {
        const char *name;
        bool answerAtOnce; // false: the next slot's request waits
        int hearBeforeChange;
    } const cases[] = {
        { "prefetch waiting on the backend", false, 0 },
        { "next slot waiting behind the silence", true, 1 },
    };
    for (const auto &c : cases) {
        backend = std::make_shared<FakePlaybackBackend>();
        const auto byVoice = [](const FakePlaybackBackend::SynthesisCall &call) {
            return FakePlaybackBackend::audio(call.voiceID == QStringLiteral("dorin") ? 3 : 9);
        };
        backend->synthesisScript = [&c, byVoice](const FakePlaybackBackend::SynthesisCall &call)
            -> std::optional<FakePlaybackBackend::SynthesisReply> {
            if (call.slotID == QStringLiteral("s0"))
                return FakePlaybackBackend::audio(2);
            if (c.answerAtOnce)
                return byVoice(call);
            return std::nullopt;
        };
        auto session = reading({ QStringLiteral("One."), QStringLiteral("Two."), QStringLiteral("Three.") });
        session.id = QString::fromLatin1(c.name);
        load(session);
        for (int i = 0; i < c.hearBeforeChange; ++i)
            hear();
        Voice dorin = engine->voice();
        dorin.id = QStringLiteral("dorin");
        engine->configure(dorin, false);
        settle();
        for (const auto &call : backend->synthesisCalls)
            if (!call.reply->isAnswered())
                call.reply->answer(byVoice(call));
        settle();

        QStringList voices;
        for (const auto &call : backend->synthesisCalls)
            if (call.slotID == QStringLiteral("s1"))
                voices.append(call.voiceID);
        EXPECT_EQ(voices.last(), QStringLiteral("dorin")) << c.name;
        for (int i = 0; i < 3 && engine->currentSentenceIndex() == 0; ++i)
            hear();
        ASSERT_FALSE(audio->queue.empty()) << c.name;
        EXPECT_EQ(audio->queue.front().buffer.duration(), 3.0) << c.name << ": the new voice is heard";
    }
}

} // namespace
} // namespace oravel::test
