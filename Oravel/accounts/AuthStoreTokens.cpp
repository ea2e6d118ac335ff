// Access tokens: the token request of both grants, the shared refresh and sign-out.
#include "accounts/AuthStore.h"
#include "accounts/Keychain.h"
#include "model/AppConfig.h"
#include "platform/Logging.h"
#include "platform/async/SharedResult.h"
#include "platform/settings/SettingsStore.h"
#include "shared/json/StrictJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace oravel {

namespace {

using Kind = AuthStore::AuthError::Kind;

const QString accountEmailKey = QStringLiteral("accountEmail");

std::unexpected<AuthStore::AuthError> failure(Kind kind)
{
    return std::unexpected(AuthStore::AuthError { kind, {} });
}

} // namespace

QCoro::Task<std::expected<std::optional<QString>, AuthStore::AuthError>> AuthStore::validAccessToken()
{
    if (m_signInOperation)
        co_return failure(Kind::cancelled);
    const std::optional<QString> stored = currentState().accessToken;
    if (!stored)
        co_return std::optional<QString>();
    if (!isExpiringSoon(*stored, m_services.now()))
        co_return stored;
    const QUuid revision = m_credentialRevision;
    if (!m_refreshFlight || m_refreshFlight->revision != revision) {
        const std::optional<QString> refreshToken = currentState().refreshToken;
        if (!refreshToken) {
            signOut(true);
            co_return failure(Kind::sessionExpired);
        }
        const QUuid id = QUuid::createUuid();
        // The flight is in place before its task starts, in case the task ends at once.
        m_refreshFlight = RefreshFlight { id, revision, nullptr };
        auto task = std::make_shared<SharedResult<TokenOutcome>>(refresh(*refreshToken, revision, id));
        if (m_refreshFlight && m_refreshFlight->id == id)
            m_refreshFlight->task = task;
        if (!m_refreshFlight || m_refreshFlight->id != id) {
            // It ended already; this caller still takes its outcome.
            const TokenOutcome outcome = *task->peek();
            if (m_credentialRevision != revision)
                co_return failure(Kind::cancelled);
            if (!outcome)
                co_return std::unexpected(outcome.error());
            co_return std::optional<QString>(*outcome);
        }
    }
    const std::shared_ptr<SharedResult<TokenOutcome>> task = m_refreshFlight->task;
    QPointer<AuthStore> self(this);
    const TokenOutcome outcome = co_await task->value();
    if (!self || m_credentialRevision != revision)
        co_return failure(Kind::cancelled);
    if (!outcome)
        co_return std::unexpected(outcome.error());
    if (currentState().accessToken != *outcome)
        co_return failure(Kind::cancelled);
    co_return std::optional<QString>(*outcome);
}

QCoro::Task<AuthStore::TokenOutcome> AuthStore::refresh(QString refreshToken, QUuid revision, QUuid flightID)
{
    QPointer<AuthStore> self(this);
    const QJsonObject body { { QStringLiteral("client_id"), clientID() },
        { QStringLiteral("grant_type"), QStringLiteral("refresh_token") },
        { QStringLiteral("refresh_token"), refreshToken } };
    const auto stored = co_await tokenRequest(body, revision);
    if (!self)
        co_return failure(Kind::cancelled);
    const std::optional<QString> token = currentState().accessToken;
    TokenOutcome outcome = failure(Kind::cancelled);
    if (stored && token) {
        outcome = *token;
    } else if (m_credentialRevision == revision) {
        qCInfo(lcAccounts) << "The session could not be renewed; signing out.";
        signOut(false);
        outcome = failure(Kind::sessionExpired);
    }
    clearRefreshFlight(flightID);
    co_return outcome;
}

void AuthStore::clearRefreshFlight(QUuid flightID)
{
    if (m_refreshFlight && m_refreshFlight->id == flightID)
        m_refreshFlight.reset();
}

QCoro::Task<std::expected<void, AuthStore::SignInError>> AuthStore::tokenRequest(
    QJsonObject body, QUuid revision)
{
    QPointer<AuthStore> self(this);
    QUrl url = AppConfig::identityProviderURL(m_settings);
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/user_management/authenticate"));
    if (!url.isValid())
        co_return failure(Kind::badResponse);
    if (!m_services.network)
        co_return failure(Kind::badResponse);
    const auto reply = co_await IdentityProviderRequest::post(m_services.network(), url,
        QJsonDocument(body).toJson(QJsonDocument::Compact), tokenRequestTimeout, maximumTokenResponseBytes,
        m_revisionWork.token());
    if (!self || m_credentialRevision != revision)
        co_return failure(Kind::cancelled);
    if (!reply) {
        if (const auto *transport = std::get_if<IdentityTransportError>(&reply.error())) {
            qCWarning(lcAccounts) << "The token request failed:" << transport->code;
            co_return std::unexpected(*transport);
        }
        co_return failure(Kind::badResponse);
    }
    if (reply->status < 200 || reply->status > 299) {
        qCWarning(lcAccounts) << "The token request was refused with status" << reply->status;
        co_return failure(Kind::badResponse);
    }
    co_return storeTokenResponse(body, reply->body);
}

std::expected<void, AuthStore::SignInError> AuthStore::storeTokenResponse(
    const QJsonObject &body, const QByteArray &data)
{
    const auto parsed = strictjson::parseObjectReporting(data);
    if (!parsed && parsed.error().error != QJsonParseError::NoError)
        return std::unexpected(IdentityJsonError { parsed.error().error });
    const QJsonObject response = parsed.value_or(QJsonObject());
    const auto accessToken = strictjson::nonEmptyStringIfPresent(response, QLatin1StringView("access_token"));
    if (!parsed || !accessToken)
        return failure(Kind::badResponse);
    const bool codeGrant
        = body.value(QLatin1StringView("grant_type")).toString() == QLatin1StringView("authorization_code");
    const auto refreshToken
        = strictjson::nonEmptyStringIfPresent(response, QLatin1StringView("refresh_token"));
    if (codeGrant && !refreshToken)
        return failure(Kind::badResponse);

    AuthState state = currentState();
    state.accessToken = accessToken;
    if (refreshToken)
        state.refreshToken = refreshToken;
    setState(state);

    const auto email = strictjson::nonEmptyStringIfPresent(
        response.value(QLatin1StringView("user")).toObject(), QLatin1StringView("email"));
    if (codeGrant || email) {
        setAccountEmail(email);
        persistEmail(email);
    }
    setSignedIn(true);
    return {};
}

void AuthStore::signOut(bool invalidate)
{
    if (invalidate)
        invalidateCredentials();
    AuthState state = currentState();
    state.accessToken.reset();
    state.refreshToken.reset();
    m_cachedState = state;
    saveState(state, true);
    setSignedIn(false);
    setAccountEmail(std::nullopt);
    m_settings.remove(accountEmailKey);
}

} // namespace oravel
