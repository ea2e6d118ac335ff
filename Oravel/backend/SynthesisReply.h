#pragma once

#include "backend/BackendError.h"
#include "model/VoiceProvenance.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <optional>

namespace oravel {

// The MP3 audio of one slot with what the backend said about it. Reached as
// BackendClient::SynthesisResult.
struct SynthesisResult {
    QByteArray audioData;
    std::optional<VoiceProvenance> voiceProvenance;
    std::optional<double> durationSeconds;
    friend bool operator==(const SynthesisResult &, const SynthesisResult &) = default;
};

// Reads the whole "v1/stream-tts" reply: one JSON event per line.
struct SynthesisReply {
    // The "newlyExpanded" list of each accepted event, as it arrives (also
    // for events of a reply that fails later).
    using AcronymSink = std::function<void(const QStringList &)>;

    static std::expected<SynthesisResult, BackendError> parse(const QByteArray &body, const QString &slotID,
        const QString &voiceID, const AcronymSink &onNewlyExpanded);
};

// Standard Base64 with padding and no other characters; none otherwise.
std::optional<QByteArray> decodeStrictBase64(const QString &text);

} // namespace oravel
