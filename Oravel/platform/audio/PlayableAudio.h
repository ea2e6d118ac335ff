#pragma once

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/PlaybackAudioFormat.h"

#include <memory>
#include <variant>

namespace oravel {

// Audio ready to be scheduled: decoded whole, or a file opened to be decoded
// block by block while it plays.
struct PlayableAudio {
    std::variant<AudioBuffer, std::shared_ptr<PlaybackAudioFormat::BlockDecoder>> source;
};

} // namespace oravel
