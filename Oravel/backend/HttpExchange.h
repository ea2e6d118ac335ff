#pragma once

#include "backend/HttpResponse.h"
#include "platform/async/CancellationToken.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

namespace oravel {

// One request on the main thread's network manager, read piece by piece with
// a bounded buffer. The reply is aborted when the exchange ends, however it
// ends. A cancellation ends every wait with `Cancelled`; the idle time-out
// (no bytes for `idleTimeout`) ends it with a TransportError that says so.
class HttpExchange : public QObject, public ByteStream {
    Q_OBJECT
public:
    static constexpr qint64 readBufferBytes = 65536;

    // Sends at once, exactly once. An empty `body` sends none.
    HttpExchange(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &verb,
        const QByteArray &body, std::chrono::milliseconds idleTimeout, CancellationToken cancellation);
    ~HttpExchange() override;

    // The status line and headers; none when the reply is not HTTP.
    QCoro::Task<BackendResult<std::optional<HttpResponseHead>>> head();
    QCoro::Task<BackendResult<Bytes>> next() override;
    // The whole body; `BackendError::badResponse` beyond `limit` bytes.
    QCoro::Task<BackendResult<Bytes>> readAll(qint64 limit);

    struct WholeReply {
        std::optional<HttpResponseHead> head;
        QByteArray body;
    };
    // The head, then the whole body with readAll's limit.
    QCoro::Task<BackendResult<WholeReply>> wholeReply(qint64 limit);

    // Stops the transfer; the waits end with `Cancelled`.
    void cancel();

    // Redirects stay on the origin the request went to, so the bearer token
    // never reaches another host.
    static void prepare(QNetworkRequest &request, std::chrono::milliseconds idleTimeout);

private:
    struct Change;

    [[nodiscard]] std::optional<BackendFailure> transportFailure() const;
    // Resumes the waiting coroutine from a fresh event, never inside one of
    // the reply's signals (for example inside abort()), where it could tear
    // the exchange down.
    void wake();

    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
    std::coroutine_handle<> m_waiting;
    std::unique_ptr<CancellationRegistration> m_registration;
};

} // namespace oravel
