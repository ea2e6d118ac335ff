#include "accounts/CloudProcessingConsent.h"
#include "accounts/MemoryKeychain.h"
#include "app/AppState.h"
#include "import/ImageResolution.h"
#include "model/LocalStore.h"
#include "platform/audio/AudioGraph.h"
#include "platform/settings/SettingsStore.h"
#include "playback/PlaybackBackend.h"
#include "playback/SystemPlaybackServices.h"
#include "support/CapabilityRecord.h"
#include "support/ScriptedHttpServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace oravel;
using Response = test::ScriptedHttpServer::Response;

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A photograph's worth of detail: smooth colour with grain, no text.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator grain(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(grain.bounded(24));
            line[x]
                = qRgb((x * 255 / width + noise) % 256, (y * 255 / height + noise) % 256, (96 + noise) % 256);
        }
    }
    return image;
}

// The backend settings file lives in a folder of its own, not in the user's.
void isolateSharedSettings()
{
    static QTemporaryDir config;
    static const bool set = qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    (void)set;
}

// The player's backend answered at once from memory: Enhance gives back each
// slot's text, speech is one short MP3. Image descriptions still go over HTTP.
class ImmediateBackend final : public PlaybackBackend {
public:
    explicit ImmediateBackend(QByteArray mp3)
        : m_mp3(std::move(mp3))
    {
    }
    QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>> streamTTS(
        PlaybackSlot, QString, Voice, QString, CancellationToken) override
    {
        co_return BackendClient::SynthesisResult { m_mp3, std::nullopt, 1.2 };
    }
    QCoro::Task<PlaybackResult<void>> interpretStream(
        QList<PlaybackSlot> slots, Voice, QString, ChunkHandler onChunk, CancellationToken) override
    {
        for (const PlaybackSlot &slot : slots) {
            const QList<BackendClient::InterpretedSlot> chunk { { slot.id, slot.text, false } };
            QCoro::Task<PlaybackResult<void>> delivery = onChunk(chunk);
            const PlaybackResult<void> delivered = co_await std::move(delivery);
            if (!delivered)
                co_return delivered;
        }
        const PlaybackResult<void> finished;
        co_return finished;
    }
    QCoro::Task<PlaybackResult<std::optional<bool>>> providerWorkMustSerialize(CancellationToken) override
    {
        co_return std::optional<bool>(false);
    }
    QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() override
    {
        co_return std::optional<bool>(false);
    }
    [[nodiscard]] bool isConsentCurrent() const override { return true; }
    [[nodiscard]] QStringList expandedAcronyms() const override { return {}; }
    void resetAcronyms(const QStringList &) override { }

private:
    QByteArray m_mp3;
};

// A page of 60 paragraphs with `images` pictures between them.
QByteArray page(int images)
{
    QByteArray html = "<html><head><title>Harbour notes</title></head><body><h1>Harbour notes</h1>";
    for (int i = 0; i < 60; ++i) {
        html += "<p>Paragraph " + QByteArray::number(i)
            + " tells of the boats that come and go, the tides and the weather on the pier.</p>";
        if (i < images)
            html += "<img src=\"/img/" + QByteArray::number(i) + ".png\" width=\"320\" height=\"240\">";
    }
    return html + "</body></html>";
}

struct Site {
    test::ScriptedHttpServer server;

    Site()
    {
        for (int images : { 0, 50 })
            server.setDefault("/page-" + QByteArray::number(images) + ".html",
                Response::withBody(200, "text/html; charset=utf-8", page(images)));
        const QByteArray picture = encoded(photo(320, 240), "png");
        for (int i = 0; i < 50; ++i)
            server.setDefault(
                "/img/" + QByteArray::number(i) + ".png", Response::withBody(200, "image/png", picture));
        server.setDefault(
            "/v1/capabilities", Response::json(200, test::capabilityRecord(false, std::nullopt)));
        server.setDefault("/v1/interpret",
            Response::json(
                200, QJsonObject { { QStringLiteral("altText"), QStringLiteral("Boats at the pier") } }));
    }
};

QByteArray speech()
{
    QFile mp3(QStringLiteral(ORAVEL_TEST_DATA "/audio/stereo-44k.mp3"));
    return mp3.open(QIODevice::ReadOnly) ? mp3.readAll() : QByteArray();
}

void pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

qsizetype describedImages(const AppState &app)
{
    const auto &held = app.player().session();
    if (!held)
        return 0;
    return std::ranges::count_if(
        held->sentences, [](const Sentence &s) { return s.hasGeneratedImageDescription.value_or(false); });
}

// From openLink to the first audio frame heard, and to the last image description written.
void BM_WebPageToFirstAudioAndLastImage(benchmark::State &state)
{
    isolateSharedSettings();
    const int images = int(state.range(0));
    Site site;
    const QString base = site.server.baseUrl().toString();
    SettingsStore::shared().setString(QStringLiteral("backendBaseURL"), base);
    const QByteArray mp3 = speech();
    double firstAudioMs = 0;
    double lastImageMs = 0;
    double described = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.setString(QStringLiteral("backendBaseURL"), base);
        settings.setString(
            QStringLiteral("macOnboardingVersion"), QLatin1String(AppState::onboardingVersion));
        MemoryKeychain keychain;
        LocalStore store([&dir] { return std::optional(dir.filePath(QStringLiteral("container"))); });
        QMimeData clipboard;
        auto services = makeSystemPlaybackServices(AudioSinkChoice::parse(QStringLiteral("null")));
        auto *graph = static_cast<AudioGraph *>(services.audio.get());
        auto app = std::make_unique<AppState>(AppState::Environment {
            .settings = settings,
            .keychain = keychain,
            .store = store,
            .player = std::move(services),
            .clipboard = [&clipboard] { return &clipboard; },
            .playbackClient = [&mp3](BackendClient) { return std::make_shared<ImmediateBackend>(mp3); },
        });
        CloudProcessingConsent::accepted(app->consentScopeKey()).store(settings);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        app->openLink(QUrl(base + QStringLiteral("/page-%1.html").arg(images)));
        std::optional<double> heard;
        while (clock.elapsed() < 120000) {
            pump();
            if (!heard && graph->playerNode().renderedFrames() > 0)
                heard = double(clock.nsecsElapsed()) / 1e6;
            // Every slot settled: described, or refused because playback had reached it.
            if (heard && app->images().openSlots().isEmpty())
                break;
        }
        const double done = double(clock.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        if (!heard || !app->images().openSlots().isEmpty()) {
            state.SkipWithError("no audio, or images left open");
            break;
        }
        described += double(describedImages(*app));
        firstAudioMs += heard.value_or(0);
        lastImageMs += images > 0 ? done : 0;
        app.reset();
        pump();
        state.ResumeTiming();
    }
    SettingsStore::shared().remove(QStringLiteral("backendBaseURL"));
    state.counters["images"] = images;
    state.counters["described"] = benchmark::Counter(described, benchmark::Counter::kAvgIterations);
    state.counters["firstAudioMs"] = benchmark::Counter(firstAudioMs, benchmark::Counter::kAvgIterations);
    state.counters["lastImageMs"] = benchmark::Counter(lastImageMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WebPageToFirstAudioAndLastImage)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 4000 by 3000 photograph to the JPEG sent for a description.
void BM_PrepareLargePhoto(benchmark::State &state)
{
    const QByteArray bytes = encoded(photo(4000, 3000), "jpeg");
    for (auto _ : state) {
        const auto prepared = ImagePipeline::prepare(bytes, {}, ImagePipeline::maximumPreparedSide);
        if (!prepared)
            state.SkipWithError("preparation failed");
        benchmark::DoNotOptimize(prepared);
    }
}
BENCHMARK(BM_PrepareLargePhoto)->Unit(benchmark::kMillisecond);

} // namespace
