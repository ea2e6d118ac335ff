#include "platform/audio/AudioMixer.h"

#include <algorithm>

namespace oravel {

void AudioMixer::mix(std::span<const Input> inputs, std::size_t frames, float *interleaved)
{
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float left = 0;
        float right = 0;
        for (const Input &input : inputs) {
            left += input.left[frame];
            right += input.right[frame];
        }
        interleaved[2 * frame] = std::clamp(left, -1.0f, 1.0f);
        interleaved[2 * frame + 1] = std::clamp(right, -1.0f, 1.0f);
    }
}

} // namespace oravel
