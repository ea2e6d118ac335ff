#include "platform/audio/AudioGraph.h"
#include "platform/audio/Mp3Decoder.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/audio/TimeStretcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace oravel;

namespace {

constexpr int kMinutes = 10;
constexpr double kAudioSeconds = kMinutes * 60.0;

// A 10-minute 24 kHz mono MP3: the one-second speech fixture repeated, each
// copy without its first (tag) frame so that no tag announces a shorter file.
class LongMp3 {
public:
    LongMp3()
    {
        const QString source = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(
            QStringLiteral("../tests/data/audio/mono-24k.mp3"));
        QFile input(source);
        if (!input.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = input.readAll();
        // MPEG-2 layer III: 72 x bitrate / sample rate bytes, plus padding.
        const auto header = [&](int i) { return static_cast<unsigned char>(bytes.at(i)); };
        const int bitrates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        const int bitrate = bitrates[header(2) >> 4 & 0x0f] * 1000;
        const int tagFrame = 72 * bitrate / 24000 + (header(2) >> 1 & 1);
        const QByteArray frames = bytes.mid(tagFrame);
        QFile output(m_dir.filePath(QStringLiteral("long.mp3")));
        if (!output.open(QIODevice::WriteOnly))
            return;
        for (int i = 0; i < kMinutes * 60; ++i)
            output.write(frames);
        m_path = output.fileName();
    }
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

const LongMp3 &longMp3()
{
    static const LongMp3 file;
    return file;
}

void reportRealTime(benchmark::State &state)
{
    state.counters["x_realtime"]
        = benchmark::Counter(kAudioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void stretchAll(const AudioBuffer &buffer, float speed)
{
    TimeStretcher stretcher;
    stretcher.init(static_cast<int>(buffer.sampleRate), 2);
    stretcher.setSpeed(speed);
    constexpr std::size_t kChunk = 1200;
    std::vector<float> interleaved(2 * kChunk);
    std::vector<float> output(2 * 8192);
    for (std::size_t start = 0; start < buffer.frameLength(); start += kChunk) {
        const std::size_t frames = std::min(kChunk, buffer.frameLength() - start);
        for (std::size_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = buffer.channels[0][start + i];
            interleaved[2 * i + 1] = buffer.channels[1][start + i];
        }
        stretcher.write(interleaved.data(), frames);
        while (stretcher.read(output.data(), 8192) > 0) {
        }
    }
    stretcher.flush();
    while (stretcher.read(output.data(), 8192) > 0) {
    }
    benchmark::DoNotOptimize(stretcher.inputFramesRead());
}

// The yardstick: libmpg123 alone.
void BM_Mp3Decode(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(longMp3().path());
    for (auto _ : state) {
        auto pcm = Mp3Decoder::decodeFile(path.constData(), kAudioSeconds * 2);
        if (!pcm || pcm->frameCount() < 24000 * (kMinutes * 60 - 1))
            state.SkipWithError("the long MP3 did not decode");
        benchmark::DoNotOptimize(pcm);
    }
    reportRealTime(state);
}
BENCHMARK(BM_Mp3Decode)->Unit(benchmark::kMillisecond);

void BM_DecodeConvert(benchmark::State &state)
{
    for (auto _ : state) {
        auto buffer = PlaybackAudioFormat::decode(longMp3().path());
        if (!buffer)
            state.SkipWithError("the long MP3 did not decode");
        benchmark::DoNotOptimize(buffer);
    }
    reportRealTime(state);
}
BENCHMARK(BM_DecodeConvert)->Unit(benchmark::kMillisecond);

// The whole chain a slot goes through: decode, convert to 48 kHz stereo,
// stretch at the speed (in tenths).
void BM_DecodeConvertStretch(benchmark::State &state)
{
    const float speed = static_cast<float>(state.range(0)) / 10.0f;
    for (auto _ : state) {
        auto buffer = PlaybackAudioFormat::decode(longMp3().path());
        if (!buffer) {
            state.SkipWithError("the long MP3 did not decode");
            break;
        }
        stretchAll(*buffer, speed);
    }
    reportRealTime(state);
}
BENCHMARK(BM_DecodeConvertStretch)->Arg(10)->Arg(25)->ArgName("speed_x10")->Unit(benchmark::kMillisecond);

// A null sink that notes when the first non-silent frame is handed to it.
class WatchingSink final : public AudioSink {
public:
    explicit WatchingSink(std::atomic<std::int64_t> &firstSound)
        : m_firstSound(firstSound)
    {
    }
    std::expected<void, AudioEngineError> open(AudioFormat format) override { return m_sink.open(format); }
    std::size_t writableFrames() override { return m_sink.writableFrames(); }
    std::size_t bufferedFrames() override { return m_sink.bufferedFrames(); }
    void write(const float *interleaved, std::size_t frames) override
    {
        if (m_firstSound.load() == 0 && std::any_of(interleaved, interleaved + 2 * frames, [](float s) { return s != 0; }))
            m_firstSound = std::chrono::steady_clock::now().time_since_epoch().count();
        m_sink.write(interleaved, frames);
    }

private:
    NullAudioSink m_sink;
    std::atomic<std::int64_t> &m_firstSound;
};

// From scheduleBuffer on an idle, playing node to the first frame handed to
// the sink.
void BM_ScheduleToSinkLatency(benchmark::State &state)
{
    std::atomic<std::int64_t> firstSound{0};
    AudioGraph graph([&firstSound] { return std::make_unique<WatchingSink>(firstSound); });
    if (!graph.start()) {
        state.SkipWithError("the null sink did not start");
        return;
    }
    AudioBuffer sound = AudioBuffer::silence(PlaybackAudioFormat::canonical(), 480);
    for (auto &channel : sound.channels)
        std::fill(channel.begin(), channel.end(), 0.25f);
    graph.playerNode().play();
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // idle again
        firstSound = 0;
        const auto scheduled = std::chrono::steady_clock::now();
        graph.playerNode().scheduleBuffer(sound, {});
        while (firstSound.load() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const auto handed = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(firstSound.load()));
        state.SetIterationTime(std::chrono::duration<double>(handed - scheduled).count());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ScheduleToSinkLatency)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
