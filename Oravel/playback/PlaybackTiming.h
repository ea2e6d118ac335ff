#pragma once

#include <chrono>

namespace oravel {

// The player's fixed durations; tests shorten them.
struct PlaybackTiming {
    // How long a slot may buffer before the system voice takes over.
    std::chrono::milliseconds startupDeadline { 20000 };
    // How long the system voice may take to start speaking.
    std::chrono::nanoseconds systemVoiceStartup { 5'000'000'000 };
};

} // namespace oravel
