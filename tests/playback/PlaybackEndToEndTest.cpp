// The player on the real layers: the backend client against a scripted
// server on 127.0.0.1, the readings store in a temporary container, the audio
// graph recording into a WAV file.
#include "backend/BackendFixture.h"
#include "model/LocalStore.h"
#include "platform/audio/AudioGraph.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "playback/BackendClientPlayback.h"
#include "playback/LocalReadingStore.h"
#include "playback/PlaybackEngine.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace oravel::test {
namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ORAVEL_TEST_DATA "/audio/") + QLatin1StringView(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray event(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The player recording into a WAV file, with the store in a temporary container.
class PlaybackEndToEnd : public BackendTest {
protected:
    std::unique_ptr<PlaybackEngine> makeEngine()
    {
        auto graph = std::make_unique<AudioGraph>(AudioSinkChoice { AudioSinkChoice::Kind::wavFile, wav });
        auto voice = std::make_unique<EspeakSynthesizer>(*graph);
        return std::make_unique<PlaybackEngine>(PlaybackEngine::Services { std::move(graph), std::move(voice),
            std::make_shared<LocalReadingStore>(store), std::make_shared<SteadyPlaybackClock>(),
            PlaybackAudioFormat::decode, PlaybackTiming {}, PlaybackAudioFormat::BlockDecoder::open });
    }

    QTemporaryDir container;
    const LocalStore store { [this] { return std::optional(container.path()); } };
    const QString wav = container.path() + QStringLiteral("/out.wav");
};

TEST_F(PlaybackEndToEnd, StoredAndSynthesisedSlotsPlayToTheEnd)
{
    const QByteArray synthesised = fixture("mono-24k.mp3");
    ASSERT_FALSE(synthesised.isEmpty());
    server.setDefault("/v1/stream-tts",
        Response::ndjson({ event({ { QStringLiteral("type"), QStringLiteral("start") },
                               { QStringLiteral("slotId"), QStringLiteral("s1") } }),
            event({ { QStringLiteral("type"), QStringLiteral("audio") },
                { QStringLiteral("slotId"), QStringLiteral("s1") },
                { QStringLiteral("data"), QString::fromLatin1(synthesised.toBase64()) } }),
            event({ { QStringLiteral("type"), QStringLiteral("sentence_end") },
                { QStringLiteral("durationSeconds"), 1.25 } }),
            event({ { QStringLiteral("type"), QStringLiteral("done") } }) }));

    auto engine = makeEngine();

    ListeningSession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    session.title = QStringLiteral("End to end");
    session.createdAt = session.lastPlayedAt = QDateTime::currentDateTimeUtc();
    for (const QString &text : { QStringLiteral("First sentence."), QStringLiteral("Second sentence.") })
        session.sentences.append(Sentence { .id = session.sentences.size(), .text = text });
    session.sentences[0].audioFileName = store.writeAudio(fixture("stereo-44k.mp3"), session.id, 0);
    ASSERT_TRUE(session.sentences[0].audioFileName);

    QSignalSpy playing(engine.get(), &PlaybackEngine::isPlayingChanged);
    engine->load(session, AppConfig::defaultVoice(), false, BackendClientPlayback::make(makeClient()), true);
    ASSERT_TRUE(engine->isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->isPlaying(); }, 20000)) << "the reading did not end";
    EXPECT_TRUE(engine->errorMessage().isEmpty()) << engine->errorMessage().toStdString();
    EXPECT_FALSE(engine->isFallbackActive());

    const auto requests = server.requests("/v1/stream-tts");
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject body = requests.first().json();
    EXPECT_EQ(body.value(QStringLiteral("slots"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QStringLiteral("id"))
                  .toString(),
        QStringLiteral("s1"));
    EXPECT_EQ(body.value(QStringLiteral("idempotencyKey")).toString(),
        PlaybackEngine::synthesisKey(session.id, QStringLiteral("s1"), AppConfig::defaultVoice(), false,
            QStringLiteral("Second sentence.")));

    const auto saved = store.loadAll();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().isCompleted, true);
    EXPECT_EQ(saved.first().sentences.at(1).audioFileName, QStringLiteral("sentence-1.mp3"));
    EXPECT_EQ(saved.first().sentences.at(1).durationSeconds, 1.25);
    EXPECT_EQ(QFile(*store.sessionDirectory(session.id) + QStringLiteral("/sentence-1.mp3")).size(),
        synthesised.size());

    engine.reset();
    const auto stored = PlaybackAudioFormat::decode(
        *store.sessionDirectory(session.id) + QStringLiteral("/sentence-0.mp3"));
    ASSERT_TRUE(stored);
    const qint64 heardBytes = QFile(wav).size() - 44;
    EXPECT_GT(heardBytes, static_cast<qint64>(stored->frameLength()) * 2 * 2)
        << "the stored slot was not heard whole";
}

// Seconds of the recording where any sample is above 1 % of full scale.
double loudSeconds(const QString &wavPath)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll().mid(44);
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    const qsizetype frames = bytes.size() / 4;
    qsizetype loud = 0;
    for (qsizetype frame = 0; frame < frames; ++frame)
        loud += std::abs(int(samples[2 * frame])) > 327 || std::abs(int(samples[2 * frame + 1])) > 327;
    return static_cast<double>(loud) / 48000;
}

// A skip lands past what was decoded of the slot so far: the slot goes on
// from there, decoded forward, and the reading ends at the slot's end.
TEST_F(PlaybackEndToEnd, SkipAheadInAStoredSlotPlaysOnFromTheTarget)
{
    auto engine = makeEngine();

    ListeningSession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    session.title = QStringLiteral("Skip");
    session.createdAt = session.lastPlayedAt = QDateTime::currentDateTimeUtc();
    session.sentences.append(Sentence { .id = 0, .text = QStringLiteral("A long sentence.") });
    session.sentences[0].audioFileName = store.writeAudio(fixture("stereo-48k.mp3"), session.id, 0);
    session.sentences[0].durationSeconds = 3.0;

    engine->load(session, AppConfig::defaultVoice(), false, BackendClientPlayback::make(makeClient()), true);
    engine->skip(2.25);
    EXPECT_GE(engine->currentOffset(), 2.25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->isPlaying(); }, 20000)) << "the reading did not end";
    EXPECT_TRUE(engine->errorMessage().isEmpty()) << engine->errorMessage().toStdString();
    EXPECT_FALSE(engine->isFallbackActive());
    engine.reset();
    const double heard = loudSeconds(wav);
    EXPECT_GT(heard, 0.6) << "the rest of the slot was not heard";
    EXPECT_LT(heard, 1.0) << "the slot was heard from before the target";
}

} // namespace
} // namespace oravel::test
