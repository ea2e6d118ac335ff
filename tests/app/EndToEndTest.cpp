#include "accounts/MemoryKeychain.h"
#include "app/AppState.h"
#include "model/AppConfig.h"
#include "model/LocalStore.h"
#include "platform/async/CancellableSleep.h"
#include "platform/audio/AudioGraph.h"
#include "platform/settings/SettingsStore.h"
#include "playback/BackendClientPlayback.h"
#include "playback/SystemPlaybackServices.h"
#include "support/Async.h"
#include "support/CapabilityRecord.h"
#include "support/GeneratedMp3.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using Response = ScriptedHttpServer::Response;

QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// One slot's speech: start, the MP3 bytes, done.
QByteArray speechReply()
{
    QFile mp3(QStringLiteral(ORAVEL_TEST_DATA "/audio/stereo-44k.mp3"));
    EXPECT_TRUE(mp3.open(QIODevice::ReadOnly));
    return line({ { QStringLiteral("type"), QStringLiteral("start") } })
        + line({ { QStringLiteral("type"), QStringLiteral("audio") },
            { QStringLiteral("data"), QString::fromLatin1(mp3.readAll().toBase64()) } })
        + line({ { QStringLiteral("type"), QStringLiteral("sentence_end") },
            { QStringLiteral("durationSeconds"), 1.2 } })
        + line({ { QStringLiteral("type"), QStringLiteral("done") } });
}

// The program's core as it runs: the readings store in a temporary
// container, the shared settings pointed at a backend on 127.0.0.1, the real
// player on the null output with the espeak system voice.
class EndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        settings().setBoolean(QStringLiteral("interpreterOn"), false);
        makeState();
    }
    void TearDown() override
    {
        state.reset();
        for (const char *key :
            { "interpreterOn", "backendBaseURL", "cloudProcessingConsentV1", "macOnboardingVersion" })
            settings().remove(QLatin1String(key));
        await(sleepFor(std::chrono::milliseconds(50)));
    }
    // A central state (a new one is a restart) over the same settings,
    // keychain and store.
    void makeState()
    {
        state.reset();
        auto services = makeSystemPlaybackServices(AudioSinkChoice::parse(QStringLiteral("null")));
        graph = static_cast<AudioGraph *>(services.audio.get());
        state = std::make_unique<AppState>(AppState::Environment {
            .settings = settings(),
            .keychain = keychain,
            .store = store,
            .player = std::move(services),
            .clipboard = [] { return nullptr; },
            .playbackClient = &BackendClientPlayback::make,
        });
    }
    static SettingsStore &settings() { return SettingsStore::shared(); }
    void pointAt(const QUrl &backend)
    {
        settings().setString(QStringLiteral("backendBaseURL"), backend.toString());
    }

    // Text in, saved and held for consent, then the terms accepted.
    ListeningSession readAndAgree(const QString &text)
    {
        state->startReading(text, QStringLiteral("Clipboard"));
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return state->heldReading().cloud.reading.has_value(); }, 10000));
        const ListeningSession held = *state->heldReading().cloud.reading;
        EXPECT_TRUE(state->showCloudProcessingConsent());
        EXPECT_EQ(store.loadAll().size(), 1);
        EXPECT_TRUE(state->acceptCloudProcessing(state->consentScopeKey()));
        return held;
    }

    QTemporaryDir dir;
    MemoryKeychain keychain;
    LocalStore store { [this] { return std::optional(dir.filePath(QStringLiteral("container"))); } };
    AudioGraph *graph = nullptr;
    std::unique_ptr<AppState> state;
};

TEST_F(EndToEndTest, TextIsSavedAgreedSynthesisedStoredAndPlayed)
{
    ScriptedHttpServer server;
    server.setDefault("/v1/capabilities", Response::json(200, capabilityRecord(false, std::nullopt)));
    server.setDefault("/v1/stream-tts", Response::withBody(200, "application/x-ndjson", speechReply()));
    pointAt(server.baseUrl());

    const ListeningSession reading
        = readAndAgree(QStringLiteral("Hello there. This is a short test reading."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph->playerNode().renderedFrames() > 0; }, 15000));
    EXPECT_TRUE(state->player().isPlaying());
    EXPECT_FALSE(state->player().isFallbackActive());
    ASSERT_FALSE(server.requests("/v1/stream-tts").isEmpty());
    EXPECT_FALSE(server.requests("/v1/stream-tts").first().header("Authorization"));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto stored = store.loadAll();
            return !stored.isEmpty() && stored.first().sentences.first().audioFileName.has_value();
        },
        10000));
    const ListeningSession stored = store.loadAll().first();
    EXPECT_EQ(stored.id, reading.id);
    EXPECT_EQ(stored.sentences.first().audioFileName, QStringLiteral("sentence-0.mp3"));
    EXPECT_TRUE(
        QFile::exists(QDir(*store.sessionDirectory(reading.id)).filePath(QStringLiteral("sentence-0.mp3"))));
}

TEST_F(EndToEndTest, BackendDownContinuesWithTheSystemVoice)
{
    pointAt(QUrl(QStringLiteral("http://127.0.0.1:9")));
    readAndAgree(QStringLiteral("Nobody answers at this address. The system voice reads instead."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph->voiceNode().renderedFrames() > 0; }, 20000));
    EXPECT_TRUE(state->player().isFallbackActive());
    EXPECT_EQ(graph->playerNode().renderedFrames(), 0);
}

// A restart with no consent (given for another scope, or never) into the
// reading played last, as the launch takes it up for the home playback.
struct RestartCase {
    const char *name;
    QList<qint64> sentencesWithAudio;
    qint64 resumeSentence;
    bool enhance;
    bool plays; // else held: the consent sheet shows and nothing claims to play
};

void PrintTo(const RestartCase &row, std::ostream *os)
{
    *os << row.name;
}

class EndToEndRestartTest : public EndToEndTest, public testing::WithParamInterface<RestartCase> {
protected:
    // Three one-sentence slots; the stored ones hold `mp3`.
    ListeningSession storeReading(const RestartCase &row, const QByteArray &mp3)
    {
        ListeningSession reading;
        reading.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        reading.title = QStringLiteral("Played before the restart");
        reading.sourceDescription = QStringLiteral("Clipboard");
        reading.createdAt = QDateTime::currentDateTimeUtc().addSecs(-120);
        reading.lastPlayedAt = reading.createdAt.addSecs(60);
        for (int i = 0; i < 3; ++i) {
            Sentence sentence;
            sentence.id = i;
            sentence.text = QStringLiteral("Sentence number %1 of the reading.").arg(i);
            if (row.sentencesWithAudio.contains(i)) {
                sentence.audioFileName = store.writeAudio(mp3, reading.id, i);
                sentence.durationSeconds = audioSeconds;
            }
            reading.sentences.append(sentence);
        }
        reading.resumeSentenceIndex = row.resumeSentence;
        reading.resumeOffsetSeconds = resumeOffset;
        EXPECT_TRUE(store.save(reading));
        return reading;
    }

    static constexpr double audioSeconds = 4.0;
    static constexpr double resumeOffset = 0.5;
};

TEST_P(EndToEndRestartTest, StoredAudioPlaysWithoutConsentAndAHeldReadingShowsTheSheet)
{
    const RestartCase &row = GetParam();
    ScriptedHttpServer server;
    server.setDefault("/v1/capabilities", Response::json(200, capabilityRecord(false, std::nullopt)));
    server.setDefault("/v1/stream-tts", Response::withBody(200, "application/x-ndjson", speechReply()));
    // Enhance's provider down: the reading goes on without it.
    server.setDefault(
        "/v1/interpret-stream", Response::json(503, QByteArray(R"({"error":"provider_unavailable"})")));
    pointAt(server.baseUrl());
    settings().setString(QStringLiteral("macOnboardingVersion"), QLatin1String(AppState::onboardingVersion));
    settings().setBoolean(QStringLiteral("interpreterOn"), row.enhance);
    // At 22.05 kHz and longer than a stream's ring (2.7 s): its stream must
    // start before the first decoded block is all in.
    const GeneratedMp3 mp3(22050, 1, audioSeconds);
    ASSERT_FALSE(mp3.path().isEmpty());
    const ListeningSession reading = storeReading(row, mp3.bytes());

    makeState();
    QSignalSpy sheet(state.get(), &AppState::showCloudProcessingConsentChanged);
    state->start();
    state->setMainContentVisible(true);

    if (row.plays) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->player().isPlaying(); }, 10000));
        EXPECT_TRUE(state->isPlaying(reading.id));
        EXPECT_EQ(state->player().currentSentenceIndex(), row.resumeSentence);
        // To the end of the reading, every stored frame after the offset heard.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->player().isPlaying(); }, 20000));
        EXPECT_TRUE(state->player().errorMessage().isEmpty());
        EXPECT_GE(graph->playerNode().renderedFrames(),
            static_cast<std::int64_t>((audioSeconds - resumeOffset) * 48000 * 0.9));
        EXPECT_EQ(sheet.count(), 0);
        EXPECT_FALSE(state->showCloudProcessingConsent());
        EXPECT_TRUE(server.requests("/v1/stream-tts").isEmpty());
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->showCloudProcessingConsent(); }, 10000));
        EXPECT_FALSE(state->isPlaying(reading.id));
        EXPECT_FALSE(state->player().isPlaying());
        EXPECT_FALSE(state->player().isBuffering());
        EXPECT_FALSE(state->startingSessionID().has_value());
        EXPECT_EQ(graph->playerNode().renderedFrames(), 0);
        EXPECT_TRUE(server.requests("/v1/stream-tts").isEmpty());
        EXPECT_TRUE(server.requests("/v1/interpret-stream").isEmpty());
        // The terms accepted on the sheet, the reading goes on where it was:
        // its resume sentence is the first text sent.
        ASSERT_TRUE(state->acceptCloudProcessing(state->consentScopeKey()));
        const QByteArray path = row.enhance ? "/v1/interpret-stream" : "/v1/stream-tts";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests(path).isEmpty(); }, 15000));
        const QByteArray resumeText = reading.sentences.at(row.resumeSentence).text.toUtf8();
        EXPECT_TRUE(server.requests(path).first().body.contains(resumeText));
        EXPECT_TRUE(state->isPlaying(reading.id));
        EXPECT_EQ(state->player().currentSentenceIndex(), row.resumeSentence);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EndToEndRestartTest,
    testing::Values(RestartCase { "AudioAtTheResumeSentence", { 0, 2 }, 2, false, true },
        RestartCase { "NoAudioAtTheResumeSentence", { 0, 2 }, 1, false, false },
        RestartCase { "NoAudioAtTheResumeSentenceWithEnhance", { 0, 2 }, 1, true, false },
        RestartCase { "NeverSynthesised", {}, 1, false, false }),
    [](const testing::TestParamInfo<RestartCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace oravel::test
