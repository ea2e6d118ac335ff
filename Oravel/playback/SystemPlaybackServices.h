#pragma once

#include "platform/audio/AudioSinkChoice.h"
#include "playback/PlaybackEngine.h"

namespace oravel {

// The player's layers on this machine: the audio graph on the chosen output,
// the espeak system voice through that graph, the readings store and the
// steady clock.
[[nodiscard]] PlaybackEngine::Services makeSystemPlaybackServices(
    AudioSinkChoice output = AudioSinkChoice::fromEnvironment());

} // namespace oravel
