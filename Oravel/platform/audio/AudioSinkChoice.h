#pragma once

#include <QString>

namespace oravel {

// Which output the audio graph uses, from ORAVEL_AUDIO_SINK:
// "pulse" (the sound server; failure to open is reported), "null" (discard
// in real time), "wav:<path>" (record to a WAV file). Unset: the sound
// server, or the null output with one log line when there is none.
struct AudioSinkChoice {
    enum class Kind { automatic, soundServer, null, wavFile };

    Kind kind = Kind::automatic;
    QString wavPath;

    [[nodiscard]] static AudioSinkChoice parse(const QString &value);
    [[nodiscard]] static AudioSinkChoice fromEnvironment();

    friend bool operator==(const AudioSinkChoice &, const AudioSinkChoice &) = default;
};

} // namespace oravel
