#pragma once

#include "platform/audio/AudioBuffer.h"

#include <cstddef>

namespace oravel {

// Every sink holds about 50 ms: with more, the first frame of a new buffer
// waits behind the silence already queued; with less, the sound server
// underruns while the main thread is busy.
inline constexpr double kOutputBufferSeconds = 0.05;

[[nodiscard]] inline std::size_t outputBufferFrames(AudioFormat format)
{
    return static_cast<std::size_t>(format.sampleRate * kOutputBufferSeconds);
}

} // namespace oravel
