#include "platform/audio/AudioGraph.h"
#include "platform/audio/Mp3Decoder.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/audio/TimeStretcher.h"
#include "support/BenchSinks.h"
#include "support/RepeatedMp3.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <thread>

using namespace oravel;

namespace {

constexpr int kMinutes = 10;
constexpr double kAudioSeconds = kMinutes * 60.0;

// The one-second fixture repeated for ten minutes.
const bench::RepeatedMp3 &longMp3()
{
    static const bench::RepeatedMp3 file(kMinutes * 60);
    return file;
}

void reportRealTime(benchmark::State &state)
{
    state.counters["x_realtime"] = benchmark::Counter(
        kAudioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
        while (stretcher.read(output.data(), 8192) > 0) { }
    }
    stretcher.flush();
    while (stretcher.read(output.data(), 8192) > 0) { }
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

// The same file in the blocks a slot is played from while it decodes.
void BM_DecodeConvertInBlocks(benchmark::State &state)
{
    for (auto _ : state) {
        auto decoder = PlaybackAudioFormat::BlockDecoder::open(longMp3().path());
        if (!decoder) {
            state.SkipWithError("the long MP3 did not open");
            break;
        }
        std::size_t frames = 0;
        for (auto block = (*decoder)->next(); block && block->frameLength() > 0; block = (*decoder)->next())
            frames += block->frameLength();
        if (frames < 48000 * (kMinutes * 60 - 1))
            state.SkipWithError("the long MP3 did not decode");
    }
    reportRealTime(state);
}
BENCHMARK(BM_DecodeConvertInBlocks)->Unit(benchmark::kMillisecond);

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

// From scheduleBuffer on an idle, playing node to the first frame handed to
// the sink (the iteration time) and to that frame heard (heard_ms).
void BM_ScheduleToSinkLatency(benchmark::State &state)
{
    bench::FirstSound firstSound;
    AudioGraph graph([&firstSound] { return std::make_unique<bench::FirstSoundSink>(firstSound); });
    if (!graph.start()) {
        state.SkipWithError("the null sink did not start");
        return;
    }
    AudioBuffer sound = AudioBuffer::silence(PlaybackAudioFormat::canonical(), 480);
    for (auto &channel : sound.channels)
        std::fill(channel.begin(), channel.end(), 0.25f);
    graph.playerNode().play();
    double heardSeconds = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // idle again
        firstSound.reset();
        const auto scheduled = std::chrono::steady_clock::now();
        graph.playerNode().scheduleBuffer(sound, {});
        while (firstSound.written.load() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        state.SetIterationTime(
            std::chrono::duration<double>(bench::FirstSound::at(firstSound.written) - scheduled).count());
        heardSeconds
            += std::chrono::duration<double>(bench::FirstSound::at(firstSound.heard) - scheduled).count();
        QCoreApplication::processEvents();
    }
    state.counters["heard_ms"] = 1000 * heardSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScheduleToSinkLatency)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
