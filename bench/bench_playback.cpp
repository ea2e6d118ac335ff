#include "model/AppConfig.h"
#include "model/LocalStore.h"
#include "model/TextPipeline.h"
#include "platform/audio/AudioGraph.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/async/CancellableSleep.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "playback/LocalReadingStore.h"
#include "playback/PlaybackEngine.h"
#include "../tests/support/QuietGaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <atomic>
#include <cmath>
#include <benchmark/benchmark.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

// A backend for readings whose audio is all stored: the player never asks it.
class StoredOnlyBackend final : public PlaybackBackend {
public:
    QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>> streamTTS(
        PlaybackSlot, QString, Voice, QString, CancellationToken) override
    {
        co_return std::unexpected(
            PlaybackFailure(BackendError::of(BackendError::Kind::synthesisUnavailable)));
    }
    QCoro::Task<PlaybackResult<void>> interpretStream(
        QList<PlaybackSlot>, Voice, QString, ChunkHandler, CancellationToken) override
    {
        co_return std::unexpected(
            PlaybackFailure(BackendError::of(BackendError::Kind::synthesisUnavailable)));
    }
    QCoro::Task<PlaybackResult<std::optional<bool>>> providerWorkMustSerialize(CancellationToken) override
    {
        co_return std::optional(true);
    }
    QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() override { co_return std::nullopt; }
    [[nodiscard]] bool isConsentCurrent() const override { return true; }
    [[nodiscard]] QStringList expandedAcronyms() const override { return {}; }
    void resetAcronyms(const QStringList &) override { }
};

// A backend that notes the first request for speech (Enhance or synthesis)
// and then waits until the player cancels it.
class FirstRequestBackend final : public PlaybackBackend {
public:
    bool asked = false;

    QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>> streamTTS(
        PlaybackSlot, QString, Voice, QString, CancellationToken token) override
    {
        asked = true;
        co_await sleepFor(std::chrono::hours(1), token);
        co_return std::unexpected(PlaybackFailure(Cancelled {}));
    }
    QCoro::Task<PlaybackResult<void>> interpretStream(
        QList<PlaybackSlot>, Voice, QString, ChunkHandler, CancellationToken token) override
    {
        asked = true;
        co_await sleepFor(std::chrono::hours(1), token);
        co_return std::unexpected(PlaybackFailure(Cancelled {}));
    }
    QCoro::Task<PlaybackResult<std::optional<bool>>> providerWorkMustSerialize(CancellationToken) override
    {
        co_return std::optional(true);
    }
    QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() override { co_return std::optional(true); }
    [[nodiscard]] bool isConsentCurrent() const override { return true; }
    [[nodiscard]] QStringList expandedAcronyms() const override { return {}; }
    void resetAcronyms(const QStringList &) override { }
};

// Discards the output like the null sink and notes when sound first arrives.
class FirstSoundSink final : public AudioSink {
public:
    explicit FirstSoundSink(std::atomic<bool> &heard)
        : m_heard(heard)
    {
    }
    std::expected<void, AudioEngineError> open(AudioFormat format) override { return m_sink.open(format); }
    [[nodiscard]] std::size_t writableFrames() override { return m_sink.writableFrames(); }
    [[nodiscard]] std::size_t bufferedFrames() override { return m_sink.bufferedFrames(); }
    void write(const float *interleaved, std::size_t frames) override
    {
        for (std::size_t i = 0; i < frames * 2 && !m_heard.load(); ++i)
            if (interleaved[i] != 0.0f)
                m_heard.store(true);
        m_sink.write(interleaved, frames);
    }

private:
    std::atomic<bool> &m_heard;
    NullAudioSink m_sink;
};

struct Player {
    QTemporaryDir container;
    LocalStore store { [this] { return std::optional(container.path()); } };
    std::unique_ptr<PlaybackEngine> engine;

    explicit Player(std::unique_ptr<AudioGraph> graph,
        PlaybackEngine::AudioDecoder decode = PlaybackAudioFormat::decode)
    {
        auto voice = std::make_unique<EspeakSynthesizer>(*graph);
        engine = std::make_unique<PlaybackEngine>(PlaybackEngine::Services { std::move(graph),
            std::move(voice), std::make_shared<LocalReadingStore>(store),
            std::make_shared<SteadyPlaybackClock>(), std::move(decode), PlaybackTiming {} });
    }
};

ListeningSession readingOf(int sentences)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ListeningSession session { .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        .title = u"Progress"_s,
        .sourceDescription = u"Benchmark"_s,
        .createdAt = now,
        .lastPlayedAt = now };
    for (int i = 0; i < sentences; ++i) {
        Sentence sentence { .id = i,
            .text = u"An ordinary sentence of the reading, number %1."_s.arg(i),
            .segmentIndex = i / 10 };
        sentence.paragraphIndex = i / 5;
        if (i % 2 == 0) {
            sentence.audioFileName = u"sentence-%1.mp3"_s.arg(i);
            sentence.durationSeconds = 3.5;
        }
        session.sentences.append(std::move(sentence));
    }
    session.resumeSentenceIndex = sentences / 2;
    return session;
}

// One progress save: the whole reading is copied, encoded and written.
void BM_ProgressSave(benchmark::State &state)
{
    Player player(std::make_unique<AudioGraph>(AudioSinkChoice { AudioSinkChoice::Kind::null, {} }));
    player.engine->load(readingOf(static_cast<int>(state.range(0))), AppConfig::defaultVoice(), false,
        std::make_shared<StoredOnlyBackend>(), false);
    for (auto _ : state)
        player.engine->persistProgress();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgressSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A reading built from plain text like an imported file: paragraphs of five
// sentences, so segments, slots and paragraph starts are as in real use.
ListeningSession builtReading(int sentences)
{
    QString text;
    for (int i = 0; i < sentences; ++i)
        text += u"This is sentence %1 of a long text.%2"_s.arg(i).arg(i % 5 == 4 ? u"\n\n"_s : u" "_s);
    return *TextPipeline::makeSession(u"Long text"_s, u"Benchmark"_s, text);
}

// Home playback of a long reading, resumed halfway, from load into a fresh
// player until the first request for its speech; range(1) is Enhance.
void BM_FirstSpeechRequest(benchmark::State &state)
{
    ListeningSession session = builtReading(static_cast<int>(state.range(0)));
    session.resumeSentenceIndex = session.sentences.size() / 2;
    const auto backend = std::make_shared<FirstRequestBackend>();
    for (auto _ : state) {
        state.PauseTiming();
        auto player = std::make_unique<Player>(
            std::make_unique<AudioGraph>(AudioSinkChoice { AudioSinkChoice::Kind::null, {} }));
        backend->asked = false;
        state.ResumeTiming();
        player->engine->load(session, AppConfig::defaultVoice(), state.range(1) != 0, backend, true);
        while (!backend->asked)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        player.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSpeechRequest)
    ->ArgsProduct({ { 10000, 100000 }, { 1, 0 } })
    ->ArgNames({ "sentences", "enhance" })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// play() on a reading whose first slot is stored, until its first sound is
// written to the null output.
void BM_PlayToFirstFrame(benchmark::State &state)
{
    std::atomic<bool> heard = false;
    Player player(std::make_unique<AudioGraph>([&heard] { return std::make_unique<FirstSoundSink>(heard); }));
    ListeningSession session = readingOf(1);
    QFile mp3(QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(u"../tests/data/audio/stereo-44k.mp3"_s));
    if (!mp3.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no audio fixture");
        return;
    }
    session.sentences[0].audioFileName = player.store.writeAudio(mp3.readAll(), session.id, 0);
    session.resumeSentenceIndex = 0;
    for (auto _ : state) {
        heard = false;
        player.engine->load(
            session, AppConfig::defaultVoice(), false, std::make_shared<StoredOnlyBackend>(), true);
        while (!heard.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        player.engine->stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every stored slot decodes to 0.3 s of a 440 Hz tone.
std::expected<AudioBuffer, PlaybackAudioFormat::Failure> toneDecode(const QString &)
{
    AudioBuffer tone = AudioBuffer::silence(PlaybackAudioFormat::canonical(), 14400);
    for (auto &channel : tone.channels)
        for (std::size_t frame = 0; frame < channel.size(); ++frame)
            channel[frame] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 440 * frame / 48000.0));
    return tone;
}

// The quiet between slots as recorded at the output, at speed range(0) / 10:
// a heading, two sentences of a paragraph and the next paragraph, so pauses
// of 600, 180 and 420 ms. Reported in milliseconds as counters.
void BM_SlotGaps(benchmark::State &state)
{
    const double speed = static_cast<double>(state.range(0)) / 10.0;
    std::vector<double> gaps;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString wav = dir.filePath(u"out.wav"_s);
        Player player(std::make_unique<AudioGraph>(AudioSinkChoice { AudioSinkChoice::Kind::wavFile, wav }),
            toneDecode);
        ListeningSession session = readingOf(4);
        const qint64 paragraphs[] = { 0, 1, 1, 2 };
        for (qint64 i = 0; i < 4; ++i) {
            Sentence &sentence = session.sentences[i];
            sentence.paragraphIndex = paragraphs[i];
            sentence.isHeading = i == 0;
            sentence.audioFileName = player.store.writeAudio("tone", session.id, i);
        }
        session.resumeSentenceIndex = 0;
        player.engine->setSpeed(speed);
        player.engine->load(session, AppConfig::defaultVoice(), false, std::make_shared<StoredOnlyBackend>(), true);
        while (player.engine->isPlaying())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        player.engine.reset();
        gaps = oravel::test::quietGapsInWav(wav);
    }
    if (gaps.size() != 3) {
        state.SkipWithError("the recording does not hold three gaps");
        return;
    }
    state.counters["after_heading_600_ms"] = gaps[0];
    state.counters["between_sentences_180_ms"] = gaps[1];
    state.counters["before_paragraph_420_ms"] = gaps[2];
}
BENCHMARK(BM_SlotGaps)->Arg(10)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
