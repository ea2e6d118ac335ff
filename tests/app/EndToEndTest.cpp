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
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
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
    void TearDown() override
    {
        state.reset();
        for (const char *key : { "interpreterOn", "backendBaseURL", "cloudProcessingConsentV1" })
            settings().remove(QLatin1String(key));
        await(sleepFor(std::chrono::milliseconds(50)));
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
        EXPECT_TRUE(QTest::qWaitFor([this] { return state->pendingCloudSession().has_value(); }, 10000));
        const ListeningSession held = *state->pendingCloudSession();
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

} // namespace
} // namespace oravel::test
