// Where a slot's audio comes from, what is stored and remembered, and which
// results are dropped because they are no longer current.
#include "PlayerFixture.h"
#include "model/ListeningSessionRules.h"
#include "support/Async.h"

#include <QFile>

namespace oravel::test {
namespace {

using Kind = BackendError::Kind;

class SlotAudio : public PlayerFixture {
protected:
    PlaybackSlot slot(qint64 index) const { return *oravel::slotContaining(*engine->session(), index); }
    const QStringList threeSentences { QStringLiteral("One."), QStringLiteral("Two."),
        QStringLiteral("Three.") };
};

TEST(SynthesisKey, JoinsTheRequestWithTheHashOfTheText)
{
    Voice glimra;
    glimra.id = QStringLiteral("glimra");
    EXPECT_EQ(PlaybackEngine::synthesisKey(
                  QStringLiteral("S"), QStringLiteral("s1"), glimra, true, QStringLiteral("abc")),
        QStringLiteral("S:s1:glimra:1:e71fa2190541574b"));
    EXPECT_EQ(
        PlaybackEngine::synthesisKey(QStringLiteral("S"), QStringLiteral("s1"), glimra, false, QString()),
        QStringLiteral("S:s1:glimra:0:cbf29ce484222325"));
}

TEST_F(SlotAudio, SynthesisIsStoredWithItsDurationProvenanceAndAcronyms)
{
    VoiceProvenance provenance { QStringLiteral("glimra"), QStringLiteral("google"), QStringLiteral("m"),
        QStringLiteral("dorin"), QStringLiteral("google"), QStringLiteral("m"),
        QStringLiteral("provider_unavailable") };
    backend->synthesisScript = [&](const auto &) -> std::optional<FakePlaybackBackend::SynthesisReply> {
        return BackendClient::SynthesisResult { fakeAudio(2), provenance, 3.5 };
    };
    backend->acronyms = { QStringLiteral("NASA") };
    load(reading(threeSentences), false, false);
    backend->acronyms = { QStringLiteral("NASA"), QStringLiteral("GPU") };

    const auto buffer = await(engine->buffer(slot(0), false));
    ASSERT_TRUE(buffer);
    EXPECT_DOUBLE_EQ(std::get<AudioBuffer>(buffer->source).duration(), 2.0);
    const Sentence &stored = store->lastSaved().sentences.at(0);
    EXPECT_EQ(stored.audioFileName, QStringLiteral("sentence-0.mp3"));
    EXPECT_EQ(stored.durationSeconds, 3.5);
    EXPECT_EQ(stored.voiceProvenance, provenance);
    EXPECT_EQ(
        store->lastSaved().expandedAcronyms, (QStringList { QStringLiteral("NASA"), QStringLiteral("GPU") }));
    EXPECT_EQ(backend->synthesisCalls.first().key,
        PlaybackEngine::synthesisKey(
            QStringLiteral("R1"), QStringLiteral("s0"), engine->voice(), false, QStringLiteral("One.")));

    const auto again = await(engine->buffer(slot(0), false));
    ASSERT_TRUE(again);
    EXPECT_EQ(backend->synthesisCalls.size(), 1) << "the stored MP3 is decoded, not synthesised again";
}

TEST_F(SlotAudio, MissingStoredFileIsSynthesisedAgain)
{
    auto session = reading(threeSentences);
    session.sentences[1].audioFileName = QStringLiteral("gone.mp3");
    load(session, false, false);
    const auto buffer = await(engine->buffer(slot(1), false));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(backend->synthesisedSlots(), QStringList { QStringLiteral("s1") });
    EXPECT_EQ(engine->session()->sentences.at(1).audioFileName, QStringLiteral("sentence-1.mp3"));
}

TEST_F(SlotAudio, UndecodableStoredFileIsADecodingFailureNotRemembered)
{
    auto session = reading(threeSentences);
    session.sentences[0].audioFileName = store->writeAudio("not audio", session.id, 0);
    load(session, false, false);
    const auto buffer = await(engine->buffer(slot(0), false));
    ASSERT_FALSE(buffer);
    EXPECT_EQ(buffer.error(), PlaybackFailure(PlaybackContinuity::AudioFailure::decoding));
    QFile::remove(*store->sessionDirectory(session.id) + QStringLiteral("/sentence-0.mp3"));
    EXPECT_TRUE(await(engine->buffer(slot(0), false))) << "the failure was not remembered";
}

TEST_F(SlotAudio, UnstorableAudioIsKeptInMemoryOnceAndRememberedAsDecoding)
{
    store->refuseAudio = true;
    backend->synthesisScript
        = [](const auto &) { return FakePlaybackBackend::failure(BackendError::http(503, {})); };
    load(reading(threeSentences), false, false);
    ASSERT_FALSE(await(engine->buffer(slot(1), false)));

    backend->synthesisScript = nullptr;
    engine->stop();
    const auto fetched = await(engine->buffer(slot(1), true));
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(engine->hasAudio(1)) << "a prefetched buffer counts as audio";
    const auto kept = await(engine->buffer(slot(1), false));
    ASSERT_TRUE(kept);
    EXPECT_EQ(backend->synthesisCalls.size(), 2);
    const auto third = await(engine->buffer(slot(1), false));
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error(), PlaybackFailure(PlaybackContinuity::AudioFailure::decoding))
        << "the unstorable audio replaced the remembered failure";
}

TEST_F(SlotAudio, FirstFailureOfASlotStays)
{
    backend->synthesisScript
        = [](const auto &) { return FakePlaybackBackend::failure(BackendError::http(503, {})); };
    load(reading(threeSentences), false, false);
    ASSERT_FALSE(await(engine->buffer(slot(2), false)));
    backend->synthesisScript
        = [](const auto &) { return FakePlaybackBackend::failure(BackendError::http(400, {})); };
    const auto again = await(engine->buffer(slot(2), false));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), PlaybackFailure(BackendError::http(503, {})));
    EXPECT_EQ(backend->synthesisCalls.size(), 1) << "a remembered failure never reaches the backend";
}

TEST_F(SlotAudio, SystemVoiceModeAsksForNoCloudAudio)
{
    load(reading(threeSentences), false, false);
    engine->setFallbackActive(true);
    const auto buffer = await(engine->buffer(slot(0), false));
    ASSERT_FALSE(buffer);
    EXPECT_EQ(buffer.error(), PlaybackFailure(PlaybackContinuity::AudioFailure::decoding));
    EXPECT_TRUE(backend->synthesisCalls.isEmpty());
}

TEST_F(SlotAudio, ResultOfAnOldReadingIsDropped)
{
    backend->synthesisScript = [](const auto &) { return std::nullopt; };
    load(reading(threeSentences));
    auto other = reading(threeSentences);
    other.id = QStringLiteral("R2");
    load(other, false, false);
    const auto savesAfterLoad = store->saves.size();

    backend->answerSynthesis(QStringLiteral("s0"), FakePlaybackBackend::audio(2));
    settle();
    EXPECT_EQ(store->saves.size(), savesAfterLoad) << "nothing of the old request was saved";
    EXPECT_FALSE(engine->session()->sentences.at(0).audioFileName);
    EXPECT_FALSE(
        QFile::exists(*store->sessionDirectory(QStringLiteral("R1")) + QStringLiteral("/sentence-0.mp3")));
    EXPECT_TRUE(audio->queue.empty());
}

TEST_F(SlotAudio, FailureAfterASeekIsDroppedAndNotRemembered)
{
    backend->synthesisScript = [](const auto &) { return std::nullopt; };
    load(reading(threeSentences));
    engine->seek(0);
    settle();
    ASSERT_EQ(backend->synthesisedSlots().count(QStringLiteral("s0")), 2)
        << "the seek started the slot again";
    backend->answerSynthesis(QStringLiteral("s0"), FakePlaybackBackend::failure(BackendError::http(400, {})));
    settle();
    EXPECT_TRUE(engine->errorMessage().isEmpty());
    EXPECT_TRUE(engine->isPlaying());
    backend->answerSynthesis(QStringLiteral("s0"), FakePlaybackBackend::audio(2));
    settle();
    EXPECT_EQ(audio->queue.size(), 2u) << "the stale failure was not remembered for the slot";
}

// A seek to the next slot while its prefetch is in flight adopts that
// prefetch: no second request, and the slot plays when it answers; a seek
// to a slot nobody fetched asks for it once.
TEST_F(SlotAudio, ASeekAdoptsTheRunningPrefetchOfItsSlot)
{
    const struct {
        const char *name;
        qint64 target;
    } cases[] = {
        { "its prefetch is running", 1 },
        { "not fetched yet", 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backend->synthesisCalls.clear();
        backend->synthesisScript = [](const FakePlaybackBackend::SynthesisCall &call)
            -> std::optional<FakePlaybackBackend::SynthesisReply> {
            if (call.slotID == QLatin1String("s0"))
                return FakePlaybackBackend::audio(2);
            return std::nullopt;
        };
        load(reading(threeSentences));
        ASSERT_EQ(backend->synthesisedSlots(), (QStringList { QStringLiteral("s0"), QStringLiteral("s1") }));
        engine->seek(c.target);
        settle();
        const QString target = slot(c.target).id;
        EXPECT_EQ(backend->synthesisedSlots().count(target), 1);
        audio->queue.clear();
        ASSERT_TRUE(backend->answerSynthesis(target, FakePlaybackBackend::audio(3)));
        settle();
        EXPECT_EQ(engine->currentSentenceIndex(), c.target);
        EXPECT_FALSE(engine->isBuffering());
        ASSERT_FALSE(audio->queue.empty()) << "the slot did not play";
        EXPECT_DOUBLE_EQ(audio->queue.front().buffer.duration(), 3.0);
        EXPECT_EQ(backend->synthesisedSlots().count(target), 1);
        EXPECT_TRUE(engine->hasAudio(c.target)) << "the adopted audio was not stored";
    }
}

TEST_F(SlotAudio, RebindCancelsTheRunningRequestAndAsksTheNewClient)
{
    backend->synthesisScript = [](const auto &) { return std::nullopt; };
    load(reading(threeSentences));
    auto next = std::make_shared<FakePlaybackBackend>();
    engine->rebind(next);
    settle();
    EXPECT_TRUE(backend->synthesisCalls.first().reply->isAnswered()) << "the old request was cancelled";
    EXPECT_EQ(next->synthesisedSlots().value(0), QStringLiteral("s0"));
    EXPECT_EQ(audio->queue.size(), 2u) << "the slot and the silence behind it";
    EXPECT_TRUE(engine->errorMessage().isEmpty());
}

TEST_F(SlotAudio, StoredSpokenTextIsSynthesisedWithoutWaitingForEnhance)
{
    auto session = reading(threeSentences);
    session.sentences[0].spokenText = QStringLiteral("Interpreted.");
    load(session, true, false);
    ASSERT_TRUE(await(engine->buffer(slot(0), false)));
    EXPECT_TRUE(backend->interpretCalls.isEmpty());
    EXPECT_EQ(backend->synthesisedTexts(), QStringList { QStringLiteral("Interpreted.") });
    EXPECT_TRUE(backend->synthesisCalls.first().key.contains(QStringLiteral(":glimra:1:")));
}

TEST_F(SlotAudio, TablesAreSentInTheirSpokenForm)
{
    auto session = reading(threeSentences);
    session.sentences[0].slotKind = SlotKind::table;
    session.sentences[0].text = kTable;
    load(session, false, false);
    ASSERT_TRUE(await(engine->buffer(slot(0), false)));
    EXPECT_EQ(backend->synthesisedTexts(), QStringList { TableDetection::fallbackSpeech(kTable) });
}

} // namespace
} // namespace oravel::test
