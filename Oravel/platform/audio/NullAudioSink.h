#pragma once

#include "platform/audio/AudioSink.h"
#include "platform/audio/RealtimePacer.h"

#include <optional>

namespace oravel {

// Discards the audio, consuming it in real time like a sound card would.
class NullAudioSink final : public AudioSink {
public:
    explicit NullAudioSink(RealtimePacer::Clock clock = std::chrono::steady_clock::now);

    std::expected<void, AudioEngineError> open(AudioFormat format) override;
    [[nodiscard]] std::size_t writableFrames() override;
    [[nodiscard]] std::size_t bufferedFrames() override;
    void write(const float *interleaved, std::size_t frames) override;

private:
    RealtimePacer::Clock m_clock;
    std::optional<RealtimePacer> m_pacer;
};

} // namespace oravel
