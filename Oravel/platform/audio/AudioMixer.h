#pragma once

#include <cstddef>
#include <span>

namespace oravel {

// Sums stereo inputs (two deinterleaved channels each) into one interleaved
// stereo block, clipped to -1...1. No Qt.
class AudioMixer {
public:
    struct Input {
        const float *left = nullptr;
        const float *right = nullptr;
    };

    static void mix(std::span<const Input> inputs, std::size_t frames, float *interleaved);
};

} // namespace oravel
