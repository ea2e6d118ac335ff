#pragma once

#include "platform/audio/AudioSink.h"
#include "platform/audio/NullAudioSink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace oravel::bench {

// When the first frame that is not silent reached the sink and when it was
// heard: after the frames the sink still held ahead of it. Steady-clock
// ticks; 0 until then.
struct FirstSound {
    std::atomic<std::int64_t> written { 0 };
    std::atomic<std::int64_t> heard { 0 };

    void reset()
    {
        heard = 0;
        written = 0;
    }
    [[nodiscard]] static std::chrono::steady_clock::time_point at(const std::atomic<std::int64_t> &ticks)
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks.load()));
    }
};

// The null output (paced like a sound card) noting the first sound.
class FirstSoundSink final : public AudioSink {
public:
    explicit FirstSoundSink(FirstSound &sound)
        : m_sound(sound)
    {
    }
    std::expected<void, AudioEngineError> open(AudioFormat format) override
    {
        m_rate = format.sampleRate;
        return m_sink.open(format);
    }
    std::size_t writableFrames() override { return m_sink.writableFrames(); }
    std::size_t bufferedFrames() override { return m_sink.bufferedFrames(); }
    void write(const float *interleaved, std::size_t frames) override
    {
        if (m_sound.written.load() == 0) {
            const float *end = interleaved + 2 * frames;
            const float *loud = std::find_if(interleaved, end, [](float sample) { return sample != 0.0f; });
            if (loud != end) {
                const auto now = std::chrono::steady_clock::now();
                const double ahead = static_cast<double>(m_sink.bufferedFrames())
                    + static_cast<double>((loud - interleaved) / 2);
                const auto heard = now
                    + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(ahead / m_rate));
                m_sound.heard = heard.time_since_epoch().count();
                m_sound.written = now.time_since_epoch().count();
            }
        }
        m_sink.write(interleaved, frames);
    }

private:
    FirstSound &m_sound;
    NullAudioSink m_sink;
    double m_rate = 48000;
};

// An output that takes every frame at once: the chain runs as fast as it can.
class FreeRunningSink final : public AudioSink {
public:
    std::expected<void, AudioEngineError> open(AudioFormat) override { return {}; }
    std::size_t writableFrames() override { return 4800; }
    std::size_t bufferedFrames() override { return 0; }
    void write(const float *, std::size_t) override { }
};

} // namespace oravel::bench
