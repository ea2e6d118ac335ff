#include "accounts/IdentityProviderRequest.h"

#include "platform/network/SingleSendBody.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

namespace oravel {

QCoro::Task<std::expected<IdentityProviderRequest::Reply, IdentityProviderRequest::Failure>>
IdentityProviderRequest::post(QNetworkAccessManager &network, QUrl url, QByteArray body,
    std::chrono::milliseconds idleTimeout, qint64 limit, CancellationToken cancellation)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(idleTimeout.count()));
    auto *once = new SingleSendBody(std::move(body));
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network.post(request, once), [](QNetworkReply *r) { r->deleteLater(); });
    once->setParent(reply.get());
    bool cancelled = false;
    bool tooLarge = false;
    QPointer<QNetworkReply> watched(reply.get());
    const CancellationRegistration registration(cancellation, [watched, &cancelled] {
        cancelled = true;
        if (watched)
            watched->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
        [watched, limit, &tooLarge](qint64 received, qint64) {
            if (received > limit && watched) {
                tooLarge = true;
                watched->abort();
            }
        });
    if (!cancellation.isCancelled())
        co_await reply.get();
    else
        reply->abort();
    if (cancelled || cancellation.isCancelled())
        co_return std::unexpected(Failure(Refusal::cancelled));
    if (tooLarge)
        co_return std::unexpected(Failure(Refusal::tooLarge));
    // Below 200 the error is the connection's (or a proxy's), not an HTTP status.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = SingleSendBody::errorOf(*reply);
    if (!status.isValid() || (error > 0 && error < 200))
        co_return std::unexpected(Failure(IdentityTransportError { error }));
    const QByteArray data = reply->readAll();
    if (data.size() > limit)
        co_return std::unexpected(Failure(Refusal::tooLarge));
    co_return Reply { status.toInt(), data };
}

} // namespace oravel
