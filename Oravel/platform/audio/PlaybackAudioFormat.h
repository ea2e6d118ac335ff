#pragma once

#include "platform/audio/AudioBuffer.h"

#include <QString>

#include <expected>

namespace oravel::PlaybackAudioFormat {

// Why an audio file did not become a playable buffer.
enum class Failure {
    invalidAudio, // empty, too long, or not convertible
    cannotOpen,   // missing or unreadable file
    unreadable,   // the file opened but its stream could not be read
};

[[nodiscard]] QString errorDescription(Failure failure);

// The one format of every scheduled buffer: 48 000 Hz, 2 channels.
[[nodiscard]] AudioFormat canonical();

// Longest audio accepted, far above any slot: 15 minutes at 48 000 Hz.
inline constexpr std::size_t kMaximumFrames = 15 * 60 * 48000;

// Reads a whole MP3 file (gapless, exact length) into one canonical buffer.
// Synchronous, any thread.
[[nodiscard]] std::expected<AudioBuffer, Failure> decode(const QString &filePath);

// Converts any buffer to the canonical format; a canonical buffer comes back
// unchanged. Mono is copied to both channels. Synchronous, any thread.
[[nodiscard]] std::expected<AudioBuffer, Failure> normalize(AudioBuffer buffer);

} // namespace oravel::PlaybackAudioFormat
