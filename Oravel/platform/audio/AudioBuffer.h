#pragma once

#include <cstddef>
#include <vector>

namespace oravel {

// Sample rate and channel count of deinterleaved 32-bit float audio.
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    friend bool operator==(const AudioFormat &, const AudioFormat &) = default;
};

// A block of PCM audio: one vector of float samples per channel, all of the
// same length. A plain value; moving it is cheap, copying copies the samples.
struct AudioBuffer {
    double sampleRate = 0;
    std::vector<std::vector<float>> channels;

    [[nodiscard]] AudioFormat format() const { return { sampleRate, static_cast<int>(channels.size()) }; }
    [[nodiscard]] std::size_t frameLength() const { return channels.empty() ? 0 : channels.front().size(); }
    [[nodiscard]] double duration() const
    {
        return sampleRate > 0 ? static_cast<double>(frameLength()) / sampleRate : 0;
    }

    // `frames` frames of silence in `format`.
    [[nodiscard]] static AudioBuffer silence(AudioFormat format, std::size_t frames)
    {
        return { format.sampleRate,
            std::vector<std::vector<float>>(
                static_cast<std::size_t>(format.channelCount), std::vector<float>(frames, 0.0f)) };
    }

    friend bool operator==(const AudioBuffer &, const AudioBuffer &) = default;
};

} // namespace oravel
