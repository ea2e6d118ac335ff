#pragma once

#include "backend/BackendError.h"
#include "backend/NDJSONFrames.h"
#include "platform/async/CancellationToken.h"

#include <QByteArray>
#include <QJsonParseError>
#include <QNetworkReply>
#include <expected>
#include <variant>

namespace oravel {

// The connection failed below HTTP: no reply, or a reply cut off. A time-out
// (no bytes for the request time-out) is told apart from a cancellation,
// which never shows up here but as `Cancelled`.
struct TransportError {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;

    [[nodiscard]] bool timedOut() const { return code == QNetworkReply::TimeoutError; }
    friend bool operator==(const TransportError &, const TransportError &) = default;
};

// A reply body that is not JSON where JSON was required.
struct JsonReadError {
    QJsonParseError::ParseError error = QJsonParseError::IllegalValue;
    friend bool operator==(const JsonReadError &, const JsonReadError &) = default;
};

// Reached as InterpretationStream::Failure.
struct InterpretationStreamFailure {
    enum class Kind { server, http, invalidStream };

    Kind kind = Kind::invalidStream;
    QString code; // server
    int status = 0; // http
    QByteArray body; // http, at most 65536 bytes

    static InterpretationStreamFailure server(QString code)
    {
        return { Kind::server, std::move(code), 0, {} };
    }
    static InterpretationStreamFailure http(int status, QByteArray body)
    {
        return { Kind::http, {}, status, std::move(body) };
    }
    static InterpretationStreamFailure invalidStream() { return {}; }

    friend bool operator==(const InterpretationStreamFailure &, const InterpretationStreamFailure &)
        = default;
};

// Everything a backend call can end with. Cancelled means the call went stale
// and is dropped silently by its caller.
using BackendFailure = std::variant<Cancelled, BackendError, TransportError, JsonReadError,
    InterpretationStreamFailure, NDJSONFrames::FramingError>;

template <typename T> using BackendResult = std::expected<T, BackendFailure>;

inline bool isCancellation(const BackendFailure &failure)
{
    return std::holds_alternative<Cancelled>(failure);
}

} // namespace oravel
