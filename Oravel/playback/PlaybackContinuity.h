#pragma once

#include "backend/BackendFailure.h"
#include "platform/audio/PlaybackAudioFormat.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <variant>

namespace oravel {

namespace PlaybackContinuity {

// The player's own audio failures; always continuable, so never shown.
enum class AudioFailure {
    decoding, // audio not readable, writable or decodable, or asked for while the system voice reads
    interpretationRetirement, // Enhance failed and the plain text may not go to the cloud now
};

} // namespace PlaybackContinuity

// Everything obtaining a slot's audio or its Enhance text can end with.
// Cancelled means the work went stale; it is dropped, never remembered.
using PlaybackFailure
    = std::variant<Cancelled, BackendError, TransportError, JsonReadError, InterpretationStreamFailure,
        NDJSONFrames::FramingError, PlaybackContinuity::AudioFailure, PlaybackAudioFormat::Failure>;

template <typename T> using PlaybackResult = std::expected<T, PlaybackFailure>;

[[nodiscard]] PlaybackFailure toPlaybackFailure(BackendFailure failure);
[[nodiscard]] bool isCancellation(const PlaybackFailure &failure);
// The sentence shown in the player when the failure stops playback.
[[nodiscard]] QString userSentence(const PlaybackFailure &failure);
// The failure's category and kind for the log: statuses, error codes and the
// framing rule broken, never a body, a token or a reading's text.
[[nodiscard]] QString logDescription(const PlaybackFailure &failure);

namespace PlaybackContinuity {

// A temporary condition: 408, 429, 5xx, or a 409 whose JSON "error" is a busy code.
[[nodiscard]] bool isRetryable(int status, const QByteArray &body);

// Whether the reading may go on with the system voice after this failure.
[[nodiscard]] bool shouldContinueWithSystemVoice(const PlaybackFailure &failure);

// The failures that need sign-in or a consent choice, which stop playback.
[[nodiscard]] bool isGate(const BackendError &error);

} // namespace PlaybackContinuity

} // namespace oravel
