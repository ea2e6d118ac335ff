#pragma once

#include <QString>

namespace oravel {

// A failure of a backend call, each with the sentence shown to the user.
// Reached as BackendClient::BackendError.
struct BackendError {
    enum class Kind {
        http,
        synthesisUnavailable,
        accountRequired,
        studioVoiceRequiresAccount,
        voiceUnavailable,
        cloudProcessingChoiceRequired,
        cloudProcessingUnavailable,
        badResponse,
    };

    Kind kind = Kind::badResponse;
    // Only for http: the status and the reply body (never shown).
    int status = 0;
    QString body;

    static BackendError http(int status, QString body) { return { Kind::http, status, std::move(body) }; }
    static BackendError of(Kind kind) { return { kind, 0, {} }; }

    [[nodiscard]] QString errorDescription() const;

    friend bool operator==(const BackendError &, const BackendError &) = default;
};

} // namespace oravel
