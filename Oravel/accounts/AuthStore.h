#pragma once

#include "accounts/IdentityProviderRequest.h"
#include "platform/async/CancellationToken.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace oravel {

class AuthFlowRace;
class Keychain;
class SettingsStore;
template <typename T> class SharedResult;

// The one holder of the user's account: the credential record in the
// keychain, the signed-in flag, the account e-mail and the device identifier.
// Main thread only.
class AuthStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QString accountEmail READ accountEmailText NOTIFY accountEmailChanged)
    Q_PROPERTY(bool isSessionOnly READ isSessionOnly NOTIFY isSessionOnlyChanged)

public:
    static constexpr auto service = "app.oravel.auth";
    static constexpr auto stateAccount = "auth-state";

    // The credential record, kept as one JSON object in the keychain.
    struct AuthState {
        std::optional<QString> accessToken;
        std::optional<QString> refreshToken;
        std::optional<QString> guestToken; // carried unchanged, never set here
        std::optional<QString> deviceID;

        [[nodiscard]] QByteArray toJson() const;
        // None when the data is not a JSON object or a known key holds a
        // value that is neither a string nor null.
        [[nodiscard]] static std::optional<AuthState> fromJson(const QByteArray &data);
        friend bool operator==(const AuthState &, const AuthState &) = default;
    };

    struct AuthError {
        enum class Kind {
            provider,
            notConfigured,
            cancelled,
            timedOut,
            alreadyInProgress,
            sessionExpired,
            badResponse
        };
        Kind kind = Kind::badResponse;
        QString message; // the provider's own message, for `provider`

        [[nodiscard]] QString errorDescription() const;
        friend bool operator==(const AuthError &, const AuthError &) = default;
    };

    enum class Provider { apple, google, email };

    // Everything a sign-in fails with: the store's own errors, a transport
    // failure of the code exchange, or a token response that is not JSON.
    using SignInError = std::variant<AuthError, IdentityTransportError, IdentityJsonError>;
    [[nodiscard]] static QString describe(const SignInError &error);
    [[nodiscard]] static bool isCancellation(const SignInError &error);

    // What sign-in stands on besides the stores; tests bring their own.
    struct Services {
        // Opens the authorize page in the user's browser; false when it could not.
        std::function<bool(const QUrl &)> openURL;
        // Waits on the main loop; false when `token` was cancelled first.
        std::function<QCoro::Task<bool>(std::chrono::milliseconds, CancellationToken)> sleep;
        std::function<QDateTime()> now;
        // The network manager of the backend client: the token requests go through it.
        std::function<QNetworkAccessManager &()> network;
    };
    // The browser, the main loop's timers and the clock; the network comes from above.
    [[nodiscard]] static Services systemServices();

    static constexpr auto redirectURI = "oravel://auth/callback";
    static constexpr std::chrono::milliseconds webAuthTimeout { 120000 };
    static constexpr std::chrono::milliseconds tokenRequestTimeout { 30000 };
    static constexpr qint64 maximumTokenResponseBytes = 1048576;

    // One query item of a URL; `value` is none for an item without "=".
    struct QueryItem {
        QString name;
        std::optional<QString> value;
        friend bool operator==(const QueryItem &, const QueryItem &) = default;
    };

    // Reads the credential record, so isSignedIn() is right from here on.
    AuthStore(Keychain &keychain, SettingsStore &settings, QObject *parent = nullptr);
    AuthStore(Keychain &keychain, SettingsStore &settings, Services services, QObject *parent = nullptr);
    ~AuthStore() override;

    [[nodiscard]] bool isSignedIn() const { return m_isSignedIn; }
    [[nodiscard]] std::optional<QString> accountEmail() const { return m_accountEmail; }
    [[nodiscard]] QString accountEmailText() const { return m_accountEmail.value_or(QString()); }
    [[nodiscard]] QUuid credentialRevision() const { return m_credentialRevision; }
    // True while the keychain cannot keep the record beyond this session: a
    // sign-in then lasts only until the program ends.
    [[nodiscard]] bool isSessionOnly() const { return m_isSessionOnly; }

    [[nodiscard]] AuthState currentState();
    // The anonymous device identifier, made and stored on first use.
    QString deviceID();
    void persistEmail(const std::optional<QString> &email);
    // A new credential revision: work begun under the old one drops its result.
    void invalidateCredentials();

    // The "sub" claim of the access token while signed in.
    [[nodiscard]] std::optional<QString> accessTokenSubject();
    // True when the token is unreadable or expires within 60 seconds of `now`.
    [[nodiscard]] static bool isExpiringSoon(const QString &token, const QDateTime &now);

    // The access token to send, refreshed first when it is about to expire
    // (one shared refresh per credential revision); none while signed out.
    QCoro::Task<std::expected<std::optional<QString>, AuthError>> validAccessToken();
    // Clears both tokens (the other fields stay) and the account e-mail.
    void signOut(bool invalidate);

    // Signs in in the browser: the authorize page opens, and the sign-in
    // waits for its callback (handleAuthCallback), a cancellation or the
    // time-out, then exchanges the code for the tokens.
    QCoro::Task<std::expected<void, SignInError>> signIn(Provider provider);
    // Abandons a running sign-in; it ends with `cancelled`. Safe when none runs.
    Q_INVOKABLE void cancelSignIn();
    [[nodiscard]] bool isSigningIn() const { return m_signInOperation.has_value(); }
    // The redirect "oravel://auth/callback?…" handed to the program. Only the
    // running sign-in's own callback (its "state") is taken; anything else is dropped.
    void handleAuthCallback(const QString &url);

    // The pieces of a sign-in.
    [[nodiscard]] static QString randomURLSafeString(int byteCount);
    [[nodiscard]] static QString codeChallenge(const QString &verifier);
    [[nodiscard]] static QList<QueryItem> queryItems(const QUrl &url);
    [[nodiscard]] static std::optional<QString> queryValue(
        const QString &name, const QList<QueryItem> &items);
    [[nodiscard]] static QUrl authorizeURL(const QUrl &host, const QString &clientID, Provider provider,
        const QString &state, const QString &challenge);
    // The code of a callback, checked against the sign-in's state first, so a
    // foreign page's error never shows.
    [[nodiscard]] static std::expected<QString, AuthError> codeFromCallback(
        const QUrl &callback, const QString &state);

Q_SIGNALS:
    void isSignedInChanged();
    void accountEmailChanged();
    void credentialRevisionChanged();
    void isSessionOnlyChanged();

private:
    using TokenOutcome = std::expected<QString, AuthError>;
    struct RefreshFlight {
        QUuid id;
        QUuid revision;
        std::shared_ptr<SharedResult<TokenOutcome>> task;
    };

    [[nodiscard]] AuthState loadState();
    // `removeIfUnwritten`: a failed write removes the stored record instead.
    void saveState(const AuthState &state, bool removeIfUnwritten = false);
    void recordWritten(
        quint64 write, bool written, const std::optional<QString> &deviceID, bool removeIfUnwritten);
    void keepDeviceIDInSettings(const QString &id);
    void setState(const AuthState &state);
    void setSignedIn(bool signedIn);
    void setAccountEmail(const std::optional<QString> &email);

    QCoro::Task<std::expected<void, SignInError>> runSignIn(Provider provider, QUuid revision);
    void finishSignIn(QUuid operation);
    QCoro::Task<std::expected<QUrl, AuthError>> presentWebAuth(QUrl url, QString state);
    static QCoro::Task<> runWebAuthTimeout(
        std::shared_ptr<AuthFlowRace> race, QPointer<AuthStore> store, CancellationToken stop);
    // Stores the tokens of a successful response of either grant.
    QCoro::Task<std::expected<void, SignInError>> tokenRequest(QJsonObject body, QUuid revision);
    [[nodiscard]] std::expected<void, SignInError> storeTokenResponse(
        const QJsonObject &body, const QByteArray &data);
    QCoro::Task<TokenOutcome> refresh(QString refreshToken, QUuid revision, QUuid flightID);
    void clearRefreshFlight(QUuid flightID);
    [[nodiscard]] QString clientID() const;

    Keychain &m_keychain;
    SettingsStore &m_settings;
    Services m_services;
    bool m_isSignedIn = false;
    bool m_isSessionOnly = false;
    std::optional<QString> m_accountEmail;
    std::optional<AuthState> m_cachedState;
    QUuid m_credentialRevision = QUuid::createUuid();
    // Cancelled when the revision moves: the token requests begun under it.
    CancellationSource m_revisionWork;
    std::optional<QUuid> m_signInOperation;
    std::shared_ptr<AuthFlowRace> m_activeAuthRace;
    std::optional<RefreshFlight> m_refreshFlight;
    quint64 m_recordWrites = 0;
};

} // namespace oravel
