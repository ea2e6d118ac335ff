/*
 * Sends one request when constructed and lets a coroutine pull its head and body piece by piece.
 * Each read loops: it looks at the reply's present state, returns if that settles the matter, and
 * otherwise suspends in Change until a reply signal or a cancellation calls wake(). There is room
 * for a single waiting coroutine, so the reads must be awaited one after another, never side by
 * side. Cancellation is a flag that each read checks first, which makes it win over data already
 * buffered.
 */
#include "backend/HttpExchange.h"

#include "platform/network/SingleSendBody.h"

namespace oravel {
namespace {

// Errors of the connection itself; the others (4xx, 5xx) only echo a status
// that the caller reads from the head.
bool isTransportLevel(QNetworkReply::NetworkError error)
{
    // Qt groups its error codes by range. A refused connection is 1 and counts; a 404 is 203 and
    // an internal server error 401, so neither does, and NoError is 0.
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

} // namespace

HttpExchange::HttpExchange(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &verb,
    const QByteArray &body, std::chrono::milliseconds idleTimeout, CancellationToken cancellation)
{
    prepare(request, idleTimeout);
    if (body.isEmpty()) {
        m_reply = manager.sendCustomRequest(request, verb);
    } else {
        auto *once = new SingleSendBody(body);
        m_reply = manager.sendCustomRequest(request, verb, once);
        // The reply reads from the body for as long as it sends, so it owns it; the parent can be
        // set only now that the reply exists.
        once->setParent(m_reply);
    }
    m_reply->setReadBufferSize(readBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::wake);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::wake);
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::wake);
    // Registered last, so that a cancel() from the token finds the reply set and its signals
    // connected.
    m_registration
        = std::make_unique<CancellationRegistration>(std::move(cancellation), [this] { cancel(); });
}

HttpExchange::~HttpExchange()
{
    // Goes first, so the token can no longer call cancel() on an object being torn down.
    m_registration.reset();
    if (m_reply) {
        // abort() emits finished() at once; without the disconnect it would call wake() during
        // destruction.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpExchange::prepare(QNetworkRequest &request, std::chrono::milliseconds idleTimeout)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(idleTimeout.count()));
}

void HttpExchange::cancel()
{
    if (m_cancelled)
        return;
    // Set before abort(), whose signals run inside the call, so the state already reads as
    // cancelled when they arrive.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
    // Needed even after abort(): a reply that is finished or gone emits nothing, and the waiter
    // would stay suspended.
    wake();
}

// Suspends unconditionally, so a caller must check the reply's state right before awaiting it. A
// later await would overwrite the stored handle.
struct HttpExchange::Change {
    HttpExchange *exchange;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { exchange->m_waiting = handle; }
    void await_resume() const noexcept { }
};

void HttpExchange::wake()
{
    // Taking the handle out makes several signals in a row resume once: cancel()'s own wake()
    // finds nothing left after the one from abort().
    const auto waiting = std::exchange(m_waiting, {});
    if (waiting)
        QMetaObject::invokeMethod(
            this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

std::optional<BackendFailure> HttpExchange::transportFailure() const
{
    if (m_cancelled)
        return Cancelled {};
    const QNetworkReply::NetworkError error = SingleSendBody::errorOf(*m_reply);
    if (!m_reply->isFinished() || !isTransportLevel(error))
        return std::nullopt;
    // The transfer time-out aborts the reply as if it were cancelled; a
    // cancellation of ours never gets here, so this is the time-out.
    if (error == QNetworkReply::OperationCanceledError)
        return TransportError { QNetworkReply::TimeoutError };
    return TransportError { error };
}

QCoro::Task<BackendResult<std::optional<HttpResponseHead>>> HttpExchange::head()
{
    while (true) {
        // The reply is gone only when the network manager went away with the
        // application: nothing more will come.
        if (m_cancelled || !m_reply)
            co_return std::unexpected(Cancelled {});
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            HttpResponseHead head { m_reply->url(), status.toInt(), {} };
            for (const auto &pair : m_reply->rawHeaderPairs())
                head.headers.append({ pair.first, pair.second });
            co_return head;
        }
        if (m_reply->isFinished()) {
            if (auto failure = transportFailure())
                co_return std::unexpected(*failure);
            co_return std::optional<HttpResponseHead> {};
        }
        co_await Change { this };
    }
}

QCoro::Task<BackendResult<Bytes>> HttpExchange::next()
{
    while (true) {
        if (m_cancelled || !m_reply)
            co_return std::unexpected(Cancelled {});
        // Buffered bytes come before the finished check, so the data that arrived ahead of an end
        // or a failure is still delivered.
        if (m_reply->bytesAvailable() > 0)
            co_return Bytes { m_reply->read(readBufferBytes) };
        if (m_reply->isFinished()) {
            if (auto failure = transportFailure())
                co_return std::unexpected(*failure);
            co_return Bytes {};
        }
        co_await Change { this };
    }
}

QCoro::Task<BackendResult<Bytes>> HttpExchange::readAll(qint64 limit)
{
    QByteArray body;
    while (true) {
        auto piece = co_await next();
        if (!piece)
            co_return std::unexpected(piece.error());
        if (piece->data.isEmpty())
            co_return Bytes { body };
        // Checked before appending, so the body never outgrows the limit: with a limit of 10, 8
        // bytes plus a piece of 3 fails, plus 2 passes.
        if (body.size() + piece->data.size() > limit)
            co_return std::unexpected(BackendError::of(BackendError::Kind::badResponse));
        body.append(piece->data);
    }
}

QCoro::Task<BackendResult<HttpExchange::WholeReply>> HttpExchange::wholeReply(qint64 limit)
{
    // The local variable hides the method of the same name, hence this->.
    auto head = co_await this->head();
    if (!head)
        co_return std::unexpected(head.error());
    auto body = co_await readAll(limit);
    if (!body)
        co_return std::unexpected(body.error());
    co_return WholeReply { *head, body->data };
}

} // namespace oravel
