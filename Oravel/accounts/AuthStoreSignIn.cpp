// Sign-in in the browser: the authorize request with PKCE, the wait for the
// callback, and the code exchange.
#include "accounts/AuthFlowRace.h"
#include "accounts/AuthStore.h"
#include "model/AppConfig.h"
#include "platform/Logging.h"
#include "platform/settings/SettingsStore.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace oravel {

namespace {

using Kind = AuthStore::AuthError::Kind;

// The unexpected value converts to each result type used here, whether its error is AuthError or
// the wider SignInError.
std::unexpected<AuthStore::AuthError> failure(Kind kind)
{
    return std::unexpected(AuthStore::AuthError { kind, {} });
}

// Leaves no "+", "/" or "=", so the result needs no escaping in a URL: 32 bytes become 43
// characters.
QString urlSafeBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// These strings are sent as the "provider" item of the authorize request, so they have to match
// what the sign-in service accepts.
QLatin1StringView providerValue(AuthStore::Provider provider)
{
    switch (provider) {
    case AuthStore::Provider::apple:
        return QLatin1StringView("AppleOAuth");
    case AuthStore::Provider::google:
        return QLatin1StringView("GoogleOAuth");
    case AuthStore::Provider::email:
        return QLatin1StringView("authkit");
    }
    return {};
}

} // namespace

QString AuthStore::describe(const SignInError &error)
{
    if (const auto *auth = std::get_if<AuthError>(&error))
        return auth->errorDescription();
    if (const auto *transport = std::get_if<IdentityTransportError>(&error))
        return transport->timedOut() ? QStringLiteral("The request timed out.")
                                     : QStringLiteral("The network connection was lost.");
    // What remains is IdentityJsonError, which shares the text of a bad response.
    return AuthError { Kind::badResponse, {} }.errorDescription();
}

// Lets a caller tell a sign-in that was abandoned from one that failed; a time-out counts as a
// failure.
bool AuthStore::isCancellation(const SignInError &error)
{
    const auto *auth = std::get_if<AuthError>(&error);
    return auth && auth->kind == Kind::cancelled;
}

QString AuthStore::clientID() const
{
    return AppConfig::identityProviderClientID(m_settings);
}

QString AuthStore::randomURLSafeString(int byteCount)
{
    // The generator fills whole 32-bit words, so the count is rounded up and the surplus cut off:
    // 5 bytes take two words, of which the first 5 of 8 bytes are used.
    QList<quint32> words((byteCount + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.constData()), byteCount);
    return urlSafeBase64(bytes);
}

// Hashes the verifier's text, not the random bytes behind it, because the text is what the code
// exchange sends for the service to hash and compare.
QString AuthStore::codeChallenge(const QString &verifier)
{
    return urlSafeBase64(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QList<AuthStore::QueryItem> AuthStore::queryItems(const QUrl &url)
{
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    // Split while still encoded, so a "%26" inside a value does not pass for a separator; each
    // piece is decoded afterwards.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QStringView piece : QStringView(query).split(u'&', Qt::SkipEmptyParts)) {
        // Only the first "=" separates: "a=b=c" gives "a" with "b=c". "a" alone has no value,
        // while "a=" has an empty one.
        const qsizetype equals = piece.indexOf(u'=');
        const auto decoded = [](QStringView text) { return QUrl::fromPercentEncoding(text.toLatin1()); };
        if (equals < 0)
            items.append({ decoded(piece), std::nullopt });
        else
            items.append({ decoded(piece.left(equals)), decoded(piece.mid(equals + 1)) });
    }
    return items;
}

// The first item of that name decides, even if a later one has a value. An item without "=" gives
// none, just like a missing name.
std::optional<QString> AuthStore::queryValue(const QString &name, const QList<QueryItem> &items)
{
    for (const QueryItem &item : items) {
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

QUrl AuthStore::authorizeURL(const QUrl &host, const QString &clientID, Provider provider,
    const QString &state, const QString &challenge)
{
    // As a query component: what is legal in a query (":" and "/" of the
    // redirect) stays; "+" is sent encoded so no server reads it as a space.
    const auto item = [](const char *name, const QString &value) -> QString {
        // "&", "=" and "#" are not in the exempt list, so a value cannot end its item early or
        // begin another.
        return QLatin1StringView(name) + u'='
            + QString::fromLatin1(QUrl::toPercentEncoding(value, ":/?@!$'()*,;"));
    };
    const QStringList items { item("response_type", QStringLiteral("code")), item("client_id", clientID),
        item("redirect_uri", QLatin1StringView(redirectURI)), item("provider", providerValue(provider)),
        item("state", state), item("code_challenge", challenge),
        item("code_challenge_method", QStringLiteral("S256")) };
    QUrl url = host;
    QString path = url.path();
    // A host path of "/" and an empty one give the same address, and "/v1/" becomes
    // "/v1/user_management/authorize" without a double slash.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/user_management/authorize"));
    // The items are already encoded, so strict mode takes them as they are instead of trying to
    // repair them. A query it refuses makes the URL invalid, which runSignIn checks.
    url.setQuery(items.join(u'&'), QUrl::StrictMode);
    return url;
}

std::expected<QString, AuthStore::AuthError> AuthStore::codeFromCallback(
    const QUrl &callback, const QString &state)
{
    const QList<QueryItem> items = queryItems(callback);
    // A missing state is none and differs from any string, so it is refused like a wrong one.
    if (queryValue(QStringLiteral("state"), items) != state)
        return failure(Kind::badResponse);
    if (const auto error = queryValue(QStringLiteral("error"), items)) {
        // Without a description the provider's error code itself becomes the message.
        const QString message = queryValue(QStringLiteral("error_description"), items).value_or(*error);
        return std::unexpected(AuthError { Kind::provider, message });
    }
    const std::optional<QString> code = queryValue(QStringLiteral("code"), items);
    if (!code)
        return failure(Kind::badResponse);
    return *code;
}

QCoro::Task<std::expected<void, AuthStore::SignInError>> AuthStore::signIn(Provider provider)
{
    if (clientID().startsWith(QLatin1StringView("REPLACE_")))
        co_return failure(Kind::notConfigured);
    // Checked before the revision moves, so a refused second call does not disturb the sign-in
    // that is running.
    if (m_signInOperation)
        co_return failure(Kind::alreadyInProgress);
    invalidateCredentials();
    // Taken after invalidateCredentials, so it names this sign-in's own revision; any later
    // invalidation makes the two differ.
    const QUuid revision = m_credentialRevision;
    const QUuid operation = QUuid::createUuid();
    m_signInOperation = operation;
    QPointer<AuthStore> self(this);
    auto result = co_await runSignIn(provider, revision);
    // The store may have been destroyed during the wait, so its members are touched only through
    // this check. The result lives in the coroutine and is returned either way.
    if (self)
        finishSignIn(operation);
    co_return result;
}

QCoro::Task<std::expected<void, AuthStore::SignInError>> AuthStore::runSignIn(
    Provider provider, QUuid revision)
{
    QPointer<AuthStore> self(this);
    // The verifier stays in this coroutine until the exchange, and the browser sees only its hash.
    // A code picked up from the callback is therefore useless without it.
    const QString verifier = randomURLSafeString(32);
    const QString state = randomURLSafeString(16);
    const QUrl url = authorizeURL(
        AppConfig::identityProviderURL(m_settings), clientID(), provider, state, codeChallenge(verifier));
    if (!url.isValid())
        co_return failure(Kind::badResponse);
    qCInfo(lcAccounts) << "Signing in with" << providerValue(provider) << "in the browser.";
    const auto callback = co_await presentWebAuth(url, state);
    // Comes before the callback is looked at: if the credentials were invalidated meanwhile, the
    // sign-in ends as cancelled even when a valid callback arrived.
    if (!self || m_credentialRevision != revision)
        co_return failure(Kind::cancelled);
    if (!callback)
        co_return std::unexpected(callback.error());
    const auto code = codeFromCallback(*callback, state);
    if (!code)
        co_return std::unexpected(code.error());
    const QJsonObject body { { QStringLiteral("client_id"), clientID() },
        { QStringLiteral("grant_type"), QStringLiteral("authorization_code") },
        { QStringLiteral("code"), *code }, { QStringLiteral("code_verifier"), verifier } };
    co_return co_await tokenRequest(body, revision);
}

void AuthStore::finishSignIn(QUuid operation)
{
    // After cancelSignIn a new sign-in can start before the old coroutine ends. The identifiers
    // then differ, and the old one leaves the new one's entry alone.
    if (m_signInOperation == operation)
        m_signInOperation.reset();
}

QCoro::Task<std::expected<QUrl, AuthStore::AuthError>> AuthStore::presentWebAuth(QUrl url, QString state)
{
    if (m_activeAuthRace)
        co_return failure(Kind::alreadyInProgress);
    auto race = std::make_shared<AuthFlowRace>(state);
    // Published before the browser opens, so handleAuthCallback finds the race however soon the
    // redirect comes.
    m_activeAuthRace = race;
    CancellationSource stopTimeout;
    // Started but not awaited: the time-out runs beside the wait below, and whichever resolves the
    // race first wins.
    runWebAuthTimeout(race, QPointer<AuthStore>(this), stopTimeout.token());
    if (!m_services.openURL(url)) {
        qCWarning(lcAccounts) << "The sign-in page could not be opened in the browser.";
        // Resolving the race is enough here, as outcome() below returns at once for a finished
        // race and the usual clean-up follows.
        if (race->resumeThrowing(AuthError { Kind::badResponse, {} }) && m_activeAuthRace == race)
            m_activeAuthRace.reset();
    }
    QPointer<AuthStore> self(this);
    const AuthFlowRace::Outcome outcome = co_await race->outcome();
    // Ends the sleep early; otherwise it would stay pending for the rest of its two minutes after
    // the sign-in is over.
    stopTimeout.cancel();
    if (self && m_activeAuthRace == race)
        m_activeAuthRace.reset();
    co_return outcome;
}

QCoro::Task<> AuthStore::runWebAuthTimeout(
    std::shared_ptr<AuthFlowRace> race, QPointer<AuthStore> store, CancellationToken stop)
{
    // The store is used here before the first suspension, while the caller is still running in it.
    // After the wait it may be gone, hence the check that follows.
    const bool elapsed = co_await store->m_services.sleep(webAuthTimeout, stop);
    // The comparison keeps an old timer from ending a newer sign-in that has a race of its own.
    if (!elapsed || !store || store->m_activeAuthRace != race)
        co_return;
    qCInfo(lcAccounts) << "Sign-in timed out.";
    if (race->resumeThrowing(AuthError { Kind::timedOut, {} }))
        store->m_activeAuthRace.reset();
}

void AuthStore::cancelSignIn()
{
    // With nothing running, invalidating would needlessly cancel a token refresh.
    if (!m_signInOperation && !m_activeAuthRace)
        return;
    // Covers both stages: a sign-in waiting for the browser wakes to a changed revision, and one
    // already exchanging its code has no race left but has its request cancelled.
    invalidateCredentials();
    // Cleared at once, so the user can start again without waiting for the old coroutine to
    // finish.
    m_signInOperation.reset();
    if (m_activeAuthRace && m_activeAuthRace->resumeThrowing(AuthError { Kind::cancelled, {} }))
        m_activeAuthRace.reset();
}

void AuthStore::handleAuthCallback(const QString &text)
{
    // Nothing waits: dropped without a word, as the code in it is a secret.
    if (!m_activeAuthRace)
        return;
    // Strict parsing leaves a malformed address invalid, so it fails the test below instead of
    // being repaired into a match.
    const QUrl url(text, QUrl::StrictMode);
    const bool ours = url.scheme() == QLatin1StringView("oravel") && url.host() == QLatin1StringView("auth")
        && url.path() == QLatin1StringView("/callback")
        && queryValue(QStringLiteral("state"), queryItems(url)) == m_activeAuthRace->state();
    if (!ours) {
        // The address stays out of the log, since it may carry a code.
        qCInfo(lcAccounts) << "Ignored a sign-in callback that belongs to no running sign-in.";
        return;
    }
    // False when a time-out or a cancellation got there first; this callback then changes nothing.
    if (m_activeAuthRace->resume(url))
        m_activeAuthRace.reset();
}

} // namespace oravel
