#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace oravel {

// An installed system voice. `language` is a BCP 47 tag in its usual case
// ("en-US"); higher `quality` is better.
struct SpeechVoice {
    QString identifier;
    QString name;
    QString language;
    int quality = 0;

    friend bool operator==(const SpeechVoice &, const SpeechVoice &) = default;
};

// Rates are on a 0...1 scale where 0.5 is the voice's normal pace.
inline constexpr float kMinimumSpeechRate = 0.0f;
inline constexpr float kMaximumSpeechRate = 1.0f;
inline constexpr float kDefaultSpeechRate = 0.5f;

// One piece of text for the synthesiser. Its identity (the shared pointer)
// is what the synthesiser's events refer to.
struct SpeechUtterance {
    QString text;
    std::optional<SpeechVoice> voice; // absent: the synthesiser's default voice
    float rate = kDefaultSpeechRate;
    float pitchMultiplier = 1.0f;
    float volume = 1.0f;
    double postUtteranceDelaySeconds = 0;
};

using SpeechUtterancePtr = std::shared_ptr<const SpeechUtterance>;

} // namespace oravel
