#pragma once

#include "platform/audio/AudioStream.h"

#include <chrono>
#include <thread>

namespace oravel::test {

// Reads a stream to its end in reads of `chunk` frames, waiting for its
// worker: the samples it gives, in the canonical format.
inline AudioBuffer drain(AudioStream &stream, std::size_t chunk = 4096)
{
    AudioBuffer buffer = AudioBuffer::silence(PlaybackAudioFormat::canonical(), 0);
    std::vector<float> left(chunk);
    std::vector<float> right(chunk);
    float *const output[2] = { left.data(), right.data() };
    while (!stream.isDrained()) {
        const std::size_t frames = stream.read(output, chunk);
        if (frames == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        buffer.channels[0].insert(
            buffer.channels[0].end(), left.begin(), left.begin() + static_cast<std::ptrdiff_t>(frames));
        buffer.channels[1].insert(
            buffer.channels[1].end(), right.begin(), right.begin() + static_cast<std::ptrdiff_t>(frames));
    }
    return buffer;
}

} // namespace oravel::test
