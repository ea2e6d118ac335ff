/*
 * Downloads one image into memory and gives up as soon as a redirect, the declared length or the
 * received size breaks a rule. The signal handlers share the growing body and a refused flag with
 * the coroutine, which sleeps until finished() and then judges the outcome. A refusal aborts the
 * reply, which also ends in finished(), so both ways wake the coroutine alike.
 */
#include "backend/ImageDownload.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace oravel::ImageDownload {

namespace {

bool isWebScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // A port left out reads as -1, so "http" with port 80 written out is another origin than
    // "http" without it.
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// A secure target, or one on the origin of the address the image was named by.
bool allowedRedirect(const QUrl &origin, const QUrl &target)
{
    return target.scheme() == QLatin1String("https") || sameOrigin(origin, target);
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        reply->abort();
        reply->deleteLater();
    }
};

// A missing length passes here; the count in the readyRead handler then enforces the cap.
bool declaresTooMuch(const QNetworkReply &reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && length.toLongLong() > maximumBytes;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> fetch(QNetworkAccessManager &network, QString src)
{
    const QUrl url(src, QUrl::StrictMode);
    if (!url.isValid() || !isWebScheme(url))
        co_return std::nullopt;
    QNetworkRequest request(url);
    // Under this policy the reply stops at each redirect until redirectAllowed() is emitted.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(request));
    QNetworkReply *raw = reply.get();

    // Shared with the handlers, because deleteLater() lets the reply outlive this coroutine's
    // locals.
    auto body = std::make_shared<QByteArray>();
    auto refused = std::make_shared<bool>(false);
    const auto refuse = [raw, refused] {
        *refused = true;
        raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, url, refuse](const QUrl &target) {
        if (allowedRedirect(url, target))
            Q_EMIT raw->redirectAllowed();
        else
            refuse();
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, refuse] {
        if (declaresTooMuch(*raw))
            refuse();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, body, refuse] {
        body->append(raw->readAll());
        if (body->size() > maximumBytes)
            refuse();
    });
    // finished() is not emitted twice, so waiting on a finished reply would never end.
    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);

    if (*refused || raw->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        co_return std::nullopt;
    // Picks up bytes not yet taken by the handler, so the size is checked once more.
    body->append(raw->readAll());
    if (body->isEmpty() || body->size() > maximumBytes)
        co_return std::nullopt;
    const QByteArray bytes = *body;
    co_return bytes;
}

} // namespace oravel::ImageDownload
