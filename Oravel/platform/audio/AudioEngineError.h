#pragma once

#include <QString>

namespace oravel {

// Why the audio engine could not start.
enum class AudioEngineError {
    noOutputDevice, // no sound server or no output device
    outputFailed, // the output refused the format or failed to open
};

[[nodiscard]] QString errorDescription(AudioEngineError error);

} // namespace oravel
