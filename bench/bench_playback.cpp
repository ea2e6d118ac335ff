#include "../tests/support/GeneratedMp3.h"
#include "../tests/support/QuietGaps.h"
#include "model/AppConfig.h"
#include "model/LocalStore.h"
#include "model/TextPipeline.h"
#include "platform/async/CancellableSleep.h"
#include "platform/audio/AudioGraph.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/files/AtomicWrite.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "playback/LocalReadingStore.h"
#include "playback/PlaybackEngine.h"
#include "support/BenchSinks.h"
#include "support/PairedRuns.h"
#include "support/RepeatedMp3.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <unistd.h>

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
    QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() override
    {
        co_return std::optional(true);
    }
    [[nodiscard]] bool isConsentCurrent() const override { return true; }
    [[nodiscard]] QStringList expandedAcronyms() const override { return {}; }
    void resetAcronyms(const QStringList &) override { }
};

struct Player {
    QTemporaryDir container;
    LocalStore store { [this] { return std::optional(container.path()); } };
    std::unique_ptr<PlaybackEngine> engine;

    explicit Player(std::unique_ptr<AudioGraph> graph,
        PlaybackEngine::AudioDecoder decode = PlaybackAudioFormat::decode,
        PlaybackEngine::BlockOpener openBlocks = {})
    {
        auto voice = std::make_unique<EspeakSynthesizer>(*graph);
        engine
            = std::make_unique<PlaybackEngine>(PlaybackEngine::Services { std::move(graph), std::move(voice),
                std::make_shared<LocalReadingStore>(store), std::make_shared<SteadyPlaybackClock>(),
                std::move(decode), PlaybackTiming {}, std::move(openBlocks) });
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

// One progress save while the writer is idle, as in use (saves come seconds
// apart): the player's part (save_ms: the copy handed to the writer and its
// wake-up) and the whole save until written (written_ms), beside a bare atomic
// write of the same bytes (write, fdatasync, rename). Paired in turn, medians.
void BM_ProgressSave(benchmark::State &state)
{
    Player player(std::make_unique<AudioGraph>(AudioSinkChoice { AudioSinkChoice::Kind::null, {} }));
    const ListeningSession reading = readingOf(static_cast<int>(state.range(0)));
    player.engine->load(
        reading, AppConfig::defaultVoice(), false, std::make_shared<StoredOnlyBackend>(), false);
    player.store.finishSaves();
    const QString bare = player.container.filePath(u"bare.json"_s);
    const QByteArray bytes = *toCompactJson(reading);
    std::vector<double> saves, written, writes;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        player.engine->persistProgress();
        saves.push_back(bench::millisecondsSince(start));
        player.store.finishSaves();
        written.push_back(bench::millisecondsSince(start));

        start = bench::Clock::now();
        if (!writeFileAtomically(bare, bytes)) {
            state.SkipWithError("bare write failed");
            return;
        }
        writes.push_back(bench::millisecondsSince(start));
    }
    if (!QFileInfo::exists(*player.store.sessionDirectory(reading.id) + u"/session.json"_s)) {
        state.SkipWithError("no progress was saved");
        return;
    }
    state.counters["save_ms"] = bench::median(saves);
    state.counters["written_ms"] = bench::median(written);
    state.counters["bare_write_ms"] = bench::median(writes);
    state.counters["save_over_bare"] = bench::median(saves) / bench::median(writes);
    state.counters["written_over_bare"] = bench::median(written) / bench::median(writes);
}
BENCHMARK(BM_ProgressSave)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

// Slot audio decoded whole before the first frame (range 1 = 0), as it was,
// or in blocks while it plays (1).
PlaybackEngine::BlockOpener openerFor(const benchmark::State &state)
{
    return state.range(1) != 0 ? PlaybackEngine::BlockOpener(PlaybackAudioFormat::BlockDecoder::open)
                               : PlaybackEngine::BlockOpener();
}

// A reading of one slot whose stored audio is the given MP3 of range(0) seconds.
std::optional<ListeningSession> storedSlot(
    const benchmark::State &state, Player &player, const QByteArray &mp3)
{
    if (mp3.isEmpty())
        return std::nullopt;
    ListeningSession session = readingOf(1);
    session.sentences[0].audioFileName = player.store.writeAudio(mp3, session.id, 0);
    session.sentences[0].durationSeconds = static_cast<double>(state.range(0));
    session.resumeSentenceIndex = 0;
    return session;
}

// The one-second speech fixture repeated to range(0) seconds.
std::optional<ListeningSession> storedSlot(const benchmark::State &state, Player &player)
{
    return storedSlot(state, player, bench::RepeatedMp3(static_cast<int>(state.range(0))).bytes());
}

double millisecondsBetween(
    std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Every stored slot decodes to 0.3 s of a 440 Hz tone.
std::expected<AudioBuffer, PlaybackAudioFormat::Failure> toneDecode(const QString &)
{
    AudioBuffer tone = AudioBuffer::silence(PlaybackAudioFormat::canonical(), 14400);
    for (auto &channel : tone.channels)
        for (std::size_t frame = 0; frame < channel.size(); ++frame)
            channel[frame]
                = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 440 * frame / 48000.0));
    return tone;
}

// Waits up to 5 s for the first sound to reach the output.
bool waitForSound(const bench::FirstSound &sound)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sound.written.load() == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return sound.written.load() != 0;
}

// The floor of the output: a decoded tone scheduled straight on the player
// node of a running graph of its own, into the same null output, without the
// player, the store or a decoder.
class OutputFloor {
public:
    OutputFloor()
        : m_graph([this] { return std::make_unique<bench::FirstSoundSink>(m_sound); })
        , m_tone(*toneDecode({}))
    {
    }
    [[nodiscard]] bool start() { return m_graph.start().has_value(); }
    // Written and heard, in milliseconds from scheduling; none when nothing sounded.
    std::optional<std::pair<double, double>> measure()
    {
        m_sound.reset();
        const auto begin = std::chrono::steady_clock::now();
        m_graph.playerNode().scheduleBuffer(m_tone, {});
        m_graph.playerNode().play();
        const bool sounded = waitForSound(m_sound);
        m_graph.playerNode().stop();
        if (!sounded)
            return std::nullopt;
        return std::pair(millisecondsBetween(begin, bench::FirstSound::at(m_sound.written)),
            millisecondsBetween(begin, bench::FirstSound::at(m_sound.heard)));
    }

private:
    bench::FirstSound m_sound;
    AudioGraph m_graph;
    AudioBuffer m_tone;
};

// play() on a reading whose first slot is stored: range(0) seconds of a tone
// that sounds from its first frame, so the time is the player's and not
// leading silence. Until its first sound is written to the null output
// (written_ms, the iteration time), until that sound is heard (heard_ms) and
// until the player's position starts to move (start_ms); each beside the
// output's floor in the same iteration (floor_written_ms, floor_heard_ms) and
// above it (above_floor_ms: written less the floor's written). Medians.
void BM_PlayToFirstFrame(benchmark::State &state)
{
    bench::FirstSound sound;
    Player player(
        std::make_unique<AudioGraph>([&sound] { return std::make_unique<bench::FirstSoundSink>(sound); }),
        PlaybackAudioFormat::decode, openerFor(state));
    // Encoded once per length: the long ones take lame seconds.
    static std::map<int, QByteArray> tones;
    const int seconds = static_cast<int>(state.range(0));
    if (!tones.contains(seconds))
        tones[seconds] = test::GeneratedMp3(24000, 1, seconds).bytes();
    const auto session = storedSlot(state, player, tones[seconds]);
    OutputFloor floor;
    if (!session || !floor.start()) {
        state.SkipWithError("no audio fixture (lame encodes it) or no output");
        return;
    }
    std::vector<double> written, heard, started, floorWritten, floorHeard;
    for (auto _ : state) {
        const auto below = floor.measure();
        sound.reset();
        const auto play = std::chrono::steady_clock::now();
        player.engine->load(
            *session, AppConfig::defaultVoice(), false, std::make_shared<StoredOnlyBackend>(), true);
        if (!below || !waitForSound(sound)) {
            state.SkipWithError("nothing sounded");
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto start = now
            - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(player.engine->currentOffset() / player.engine->speed()));
        written.push_back(millisecondsBetween(play, bench::FirstSound::at(sound.written)));
        state.SetIterationTime(written.back() / 1000);
        heard.push_back(millisecondsBetween(play, bench::FirstSound::at(sound.heard)));
        started.push_back(millisecondsBetween(play, start));
        floorWritten.push_back(below->first);
        floorHeard.push_back(below->second);
        player.engine->stop();
    }
    state.counters["written_ms"] = bench::median(written);
    state.counters["heard_ms"] = bench::median(heard);
    state.counters["start_ms"] = bench::median(started);
    state.counters["floor_written_ms"] = bench::median(floorWritten);
    state.counters["floor_heard_ms"] = bench::median(floorHeard);
    state.counters["above_floor_ms"] = bench::median(written) - bench::median(floorWritten);
}
// 850 s: about the longest slot the length cap lets play.
BENCHMARK(BM_PlayToFirstFrame)
    ->ArgsProduct({ { 1, 300 }, { 0, 1 } })
    ->ArgNames({ "seconds", "blocks" })
    ->Args({ 60, 0 })
    ->Args({ 60, 1 })
    ->Args({ 850, 1 })
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// A stored 300 s slot of 22.05 kHz mono, playing, is paused, sought to its
// middle and played again: from the seek until its first sound is written to
// the null output (written_ms, the iteration time) and heard (heard_ms), each
// beside the output's floor in the same iteration and above it
// (above_floor_ms: written less the floor's written). Medians.
void BM_SeekToFirstFrame(benchmark::State &state)
{
    bench::FirstSound sound;
    Player player(
        std::make_unique<AudioGraph>([&sound] { return std::make_unique<bench::FirstSoundSink>(sound); }),
        PlaybackAudioFormat::decode, PlaybackAudioFormat::BlockDecoder::open);
    constexpr double kSeconds = 300;
    const test::GeneratedMp3 mp3(22050, 1, kSeconds);
    OutputFloor floor;
    if (mp3.path().isEmpty() || !floor.start()) {
        state.SkipWithError("no audio fixture (lame encodes it) or no output");
        return;
    }
    ListeningSession session = readingOf(1);
    session.sentences[0].audioFileName = player.store.writeAudio(mp3.bytes(), session.id, 0);
    session.sentences[0].durationSeconds = kSeconds;
    session.resumeSentenceIndex = 0;
    player.engine->load(
        session, AppConfig::defaultVoice(), false, std::make_shared<StoredOnlyBackend>(), true);
    if (!waitForSound(sound)) {
        state.SkipWithError("nothing sounded");
        return;
    }
    std::vector<double> written, heard, floorWritten;
    for (auto _ : state) {
        player.engine->pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the output runs dry
        const auto below = floor.measure();
        sound.reset();
        const auto seek = std::chrono::steady_clock::now();
        player.engine->skip(kSeconds / 2 - player.engine->currentOffset());
        player.engine->play();
        if (!below || !waitForSound(sound)) {
            state.SkipWithError("nothing sounded");
            return;
        }
        written.push_back(millisecondsBetween(seek, bench::FirstSound::at(sound.written)));
        state.SetIterationTime(written.back() / 1000);
        heard.push_back(millisecondsBetween(seek, bench::FirstSound::at(sound.heard)));
        floorWritten.push_back(below->first);
    }
    state.counters["written_ms"] = bench::median(written);
    state.counters["heard_ms"] = bench::median(heard);
    state.counters["floor_written_ms"] = bench::median(floorWritten);
    state.counters["above_floor_ms"] = bench::median(written) - bench::median(floorWritten);
}
BENCHMARK(BM_SeekToFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Resident memory of the process, in bytes.
std::size_t residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toULongLong() * static_cast<std::size_t>(getpagesize()) : 0;
}

// A stored slot played to its end into an output that takes every frame at
// once: the peak of resident memory above what the process held before
// (peak_resident_MiB, sampled every millisecond) and how many times faster
// than real time the slot went through (x_realtime).
void BM_PlayStoredSlotThrough(benchmark::State &state)
{
    Player player(std::make_unique<AudioGraph>([] { return std::make_unique<bench::FreeRunningSink>(); }),
        PlaybackAudioFormat::decode, openerFor(state));
    const auto session = storedSlot(state, player);
    if (!session) {
        state.SkipWithError("no audio fixture");
        return;
    }
    double peakMiB = 0;
    for (auto _ : state) {
        const std::size_t before = residentBytes();
        std::atomic<std::size_t> peak = before;
        std::atomic<bool> done = false;
        std::thread sampler([&] {
            while (!done.load()) {
                peak = std::max(peak.load(), residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        player.engine->load(
            *session, AppConfig::defaultVoice(), false, std::make_shared<StoredOnlyBackend>(), true);
        while (player.engine->isPlaying())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        done = true;
        sampler.join();
        peakMiB = std::max(peakMiB, static_cast<double>(peak.load() - before) / (1024.0 * 1024.0));
    }
    state.counters["peak_resident_MiB"] = peakMiB;
    state.counters["x_realtime"]
        = benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayStoredSlotThrough)
    ->ArgsProduct({ { 1, 60, 300 }, { 0, 1 } })
    ->ArgNames({ "seconds", "blocks" })
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
        player.engine->load(
            session, AppConfig::defaultVoice(), false, std::make_shared<StoredOnlyBackend>(), true);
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
