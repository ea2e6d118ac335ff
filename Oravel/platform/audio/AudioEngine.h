#pragma once

#include "platform/audio/AudioEngineError.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/SpeedRange.h"

#include <expected>

namespace oravel {

// The player's audio graph: player node -> time-pitch -> mixer -> output.
// Main thread only.
//
// - start opens the output and begins rendering; it reports failure at once
//   (no sound server, no device), so the caller can fall back. Starting a
//   running engine succeeds and changes nothing.
// - The time-pitch rate changes the speed without changing the pitch. It is
//   clamped to the speed range and applies from the next rendered block, also in
//   the middle of a buffer.
class AudioEngine {
public:
    static constexpr float kMinimumRate = static_cast<float>(speedRange::slowest);
    static constexpr float kMaximumRate = static_cast<float>(speedRange::fastest);

    virtual ~AudioEngine() = default;

    virtual std::expected<void, AudioEngineError> start() = 0;
    [[nodiscard]] virtual bool isRunning() const = 0;
    [[nodiscard]] virtual AudioPlayerNode &playerNode() = 0;
    virtual void setTimePitchRate(float rate) = 0;
    [[nodiscard]] virtual float timePitchRate() const = 0;
};

} // namespace oravel
