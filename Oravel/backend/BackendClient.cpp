#include "backend/BackendClient.h"

#include "backend/HttpExchange.h"
#include "backend/NetworkSession.h"
#include "model/AppConfig.h"
#include "platform/Logging.h"
#include "shared/json/StrictJson.h"

#include <QJsonDocument>

namespace oravel {

using Kind = BackendError::Kind;

BackendClient::BackendClient(std::optional<QString> authToken)
    : BackendClient(std::move(authToken), Timing())
{
}

BackendClient::BackendClient(std::optional<QString> authToken, Timing timing)
    : m_authToken(std::move(authToken))
    , m_timing(std::move(timing))
    , m_cloudCapabilities(std::make_shared<CloudCapabilitySession>(m_timing.clock))
    , m_cloudPolicySnapshot(CloudProcessingPolicyState::shared().value())
    , m_acronymMemory(std::make_shared<AcronymMemory>())
{
}

QNetworkAccessManager &BackendClient::streamSession() const
{
    return sharedNetworkSession();
}

QString BackendClient::capabilityIdentity() const
{
    return AppConfig::backendBaseURL().toString(QUrl::FullyEncoded) + u'\n' + m_authToken.value_or(QString())
        + u'\n' + QString::number(m_acronymMemory->epochValue()) + u'\n'
        + m_cloudPolicySnapshot.revision.toString(QUuid::WithoutBraces).toUpper();
}

QString BackendClient::providerQueueKey() const
{
    return AppConfig::backendBaseURL().toString(QUrl::FullyEncoded) + u'\n' + m_authToken.value_or(QString());
}

QNetworkRequest BackendClient::request(const QUrl &baseURL, const QString &path) const
{
    QUrl url = baseURL;
    QString fullPath = url.path();
    if (!fullPath.endsWith(u'/'))
        fullPath += u'/';
    url.setPath(fullPath + path);
    QNetworkRequest request(url);
    if (m_authToken)
        request.setRawHeader("Authorization", "Bearer " + m_authToken->toUtf8());
    return request;
}

QCoro::Task<CloudCapabilitySession::Result> BackendClient::fetchCapabilities(
    QNetworkRequest request, std::chrono::milliseconds timeout, CancellationToken cancellation)
{
    HttpExchange exchange(sharedNetworkSession(), std::move(request), "GET", {}, timeout, cancellation);
    auto reply = co_await exchange.wholeReply(maximumReplyBytes);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (auto checked = checkHTTP(reply->head, reply->body); !checked)
        co_return std::unexpected(checked.error());
    auto capability = CloudProcessingCapability::decode(reply->body);
    if (!capability)
        co_return std::unexpected(BackendError::of(Kind::cloudProcessingUnavailable));
    co_return std::move(*capability);
}

QCoro::Task<BackendResult<BackendClient::Admission>> BackendClient::capabilities(
    CancellationToken cancellation) const
{
    const BackendClient self = *this;
    const QUrl baseURL = AppConfig::backendBaseURL();
    const qint64 epoch = self.m_acronymMemory->epochValue();
    if (!CloudProcessingPolicyState::shared().isCurrent(self.m_cloudPolicySnapshot))
        co_return std::unexpected(Cancelled {});
    const CloudProcessingPolicy policy = self.m_cloudPolicySnapshot.policy;
    if (!allowsCloud(policy))
        co_return std::unexpected(BackendError::of(Kind::cloudProcessingChoiceRequired));
    const QString identity = self.capabilityIdentity();
    // The fetch may outlive this client copy: it takes only values.
    auto fetch = [request = self.request(baseURL, QStringLiteral("v1/capabilities")),
                     timeout = self.m_timing.requestTimeout](CancellationToken token) {
        return fetchCapabilities(request, timeout, std::move(token));
    };
    auto record = co_await self.m_cloudCapabilities->capability(identity, fetch, cancellation);
    if (!record)
        co_return std::unexpected(record.error());
    if (cancellation.isCancelled() || AppConfig::backendBaseURL() != baseURL
        || self.m_acronymMemory->epochValue() != epoch
        || !CloudProcessingPolicyState::shared().isCurrent(self.m_cloudPolicySnapshot))
        co_return std::unexpected(Cancelled {});
    if (!record->allows(policy, self.m_timing.clock()))
        co_return std::unexpected(BackendError::of(Kind::cloudProcessingUnavailable));
    co_return Admission { *record, identity, baseURL, policy };
}

QCoro::Task<BackendResult<BackendClient::PreparedRequest>> BackendClient::post(
    QString path, QJsonObject body, CancellationToken cancellation) const
{
    const BackendClient self = *this;
    auto admission = co_await self.capabilities(cancellation);
    if (!admission)
        co_return std::unexpected(admission.error());
    body.insert(
        QStringLiteral("requireZeroContentRetention"), admission->policy != CloudProcessingPolicy::ordinary);
    QNetworkRequest request = self.request(admission->baseURL, path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    co_return PreparedRequest { request, QJsonDocument(body).toJson(QJsonDocument::Compact), *admission };
}

bool BackendClient::isStale(const QString &identity, const CancellationToken &cancellation) const
{
    return cancellation.isCancelled() || capabilityIdentity() != identity
        || !CloudProcessingPolicyState::shared().isCurrent(m_cloudPolicySnapshot);
}

BackendResult<void> BackendClient::checkBeforeSend(
    const Admission &admission, const CancellationToken &cancellation) const
{
    if (isStale(admission.identity, cancellation))
        return std::unexpected(Cancelled {});
    if (!admission.capability.allows(admission.policy, m_timing.clock()))
        return std::unexpected(BackendError::of(Kind::cloudProcessingUnavailable));
    return {};
}

QCoro::Task<BackendResult<void>> BackendClient::validateResponse(std::optional<HttpResponseHead> response,
    QByteArray body, QString identity, CancellationToken cancellation) const
{
    if (isStale(identity, cancellation))
        co_return std::unexpected(Cancelled {});
    auto checked = checkHTTP(response, body);
    if (checked)
        co_return BackendResult<void> {};
    qCInfo(lcBackend) << "backend reply refused:" << (response ? response->url.path() : QString())
                      << (response ? response->statusCode : 0);
    m_cloudCapabilities->invalidate(identity);
    co_return std::unexpected(checked.error());
}

std::expected<void, BackendError> BackendClient::checkHTTP(
    const std::optional<HttpResponseHead> &response, const QByteArray &body)
{
    if (!response)
        return std::unexpected(BackendError::of(Kind::badResponse));
    const int status = response->statusCode;
    if (response->isSuccess())
        return {};
    const auto code = errorCode(body);
    if (code == u"content_privacy_unverified")
        return std::unexpected(BackendError::of(Kind::cloudProcessingUnavailable));
    if (status == 401 || code == u"account_required")
        return std::unexpected(BackendError::of(Kind::accountRequired));
    if (code == u"studio_voice_requires_account")
        return std::unexpected(BackendError::of(Kind::studioVoiceRequiresAccount));
    if (status == 501)
        return std::unexpected(BackendError::of(Kind::voiceUnavailable));
    return std::unexpected(
        BackendError::http(status, isValidUtf8(body) ? QString::fromUtf8(body) : QString()));
}

std::optional<QString> BackendClient::errorCode(const QByteArray &body)
{
    const auto object = strictjson::parseObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue error = object->value(QLatin1StringView("error"));
    if (error.isString())
        return error.toString();
    if (error.isObject())
        return strictjson::stringIfPresent(error.toObject(), QLatin1StringView("code"));
    return strictjson::stringIfPresent(*object, QLatin1StringView("code"));
}

QJsonObject BackendClient::slotJSON(const PlaybackSlot &slot, const std::optional<QString> &text)
{
    return { { QStringLiteral("id"), slot.id }, { QStringLiteral("kind"), rawValue(slot.kind) },
        { QStringLiteral("text"), text.value_or(slot.text) } };
}

} // namespace oravel
