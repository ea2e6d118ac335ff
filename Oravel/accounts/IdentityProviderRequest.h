#pragma once

#include "platform/async/CancellationToken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QUrl>
#include <chrono>
#include <expected>
#include <variant>

class QNetworkAccessManager;

namespace oravel {

// The connection to the identity provider failed below HTTP.
struct IdentityTransportError {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    [[nodiscard]] bool timedOut() const
    {
        return code == QNetworkReply::TimeoutError || code == QNetworkReply::OperationCanceledError;
    }
    friend bool operator==(const IdentityTransportError &, const IdentityTransportError &) = default;
};

// A token response that is not JSON.
struct IdentityJsonError {
    QJsonParseError::ParseError error = QJsonParseError::IllegalValue;
    friend bool operator==(const IdentityJsonError &, const IdentityJsonError &) = default;
};

// One JSON POST to the identity provider, sent exactly once (the body may
// carry a refresh token that one use spends). Redirects are not followed (the
// body carries a code or a refresh token); no bytes for `idleTimeout` end it
// as a time-out; a body beyond `limit` bytes is refused.
struct IdentityProviderRequest {
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    enum class Refusal { cancelled, tooLarge };
    using Failure = std::variant<IdentityTransportError, Refusal>;

    static QCoro::Task<std::expected<Reply, Failure>> post(QNetworkAccessManager &network, QUrl url,
        QByteArray body, std::chrono::milliseconds idleTimeout, qint64 limit, CancellationToken cancellation);
};

} // namespace oravel
