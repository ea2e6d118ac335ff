#pragma once

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioEngineError.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>

namespace oravel {

// Where the audio thread writes the mixed output: interleaved float frames.
// Created, used and destroyed on the audio thread only.
class AudioSink {
public:
    virtual ~AudioSink() = default;

    virtual std::expected<void, AudioEngineError> open(AudioFormat format) = 0;
    // Frames that can be written now without waiting.
    [[nodiscard]] virtual std::size_t writableFrames() = 0;
    // Frames written but not yet heard.
    [[nodiscard]] virtual std::size_t bufferedFrames() = 0;
    virtual void write(const float *interleaved, std::size_t frames) = 0;
};

// Makes the sink on the audio thread.
using AudioSinkFactory = std::function<std::unique_ptr<AudioSink>()>;

} // namespace oravel
