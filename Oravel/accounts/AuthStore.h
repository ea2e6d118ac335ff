#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace oravel {

class Keychain;
class SettingsStore;

// The one holder of the user's account: the credential record in the
// keychain, the signed-in flag, the account e-mail and the device identifier.
// Main thread only.
class AuthStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QString accountEmail READ accountEmailText NOTIFY accountEmailChanged)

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
        enum class Kind { provider, notConfigured, cancelled, timedOut, alreadyInProgress, sessionExpired, badResponse };
        Kind kind = Kind::badResponse;
        QString message; // the provider's own message, for `provider`

        [[nodiscard]] QString errorDescription() const;
        friend bool operator==(const AuthError &, const AuthError &) = default;
    };

    enum class Provider { apple, google, email };

    // Reads the credential record, so isSignedIn() is right from here on.
    AuthStore(Keychain &keychain, SettingsStore &settings, QObject *parent = nullptr);

    [[nodiscard]] bool isSignedIn() const { return m_isSignedIn; }
    [[nodiscard]] std::optional<QString> accountEmail() const { return m_accountEmail; }
    [[nodiscard]] QString accountEmailText() const { return m_accountEmail.value_or(QString()); }
    [[nodiscard]] QUuid credentialRevision() const { return m_credentialRevision; }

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

    // The access token to send; none while signed out.
    QCoro::Task<std::expected<std::optional<QString>, AuthError>> validAccessToken();
    // Clears both tokens (the other fields stay) and the account e-mail.
    void signOut(bool invalidate);

Q_SIGNALS:
    void isSignedInChanged();
    void accountEmailChanged();
    void credentialRevisionChanged();

private:
    [[nodiscard]] AuthState loadState();
    void saveState(const AuthState &state);
    void setState(const AuthState &state);
    void setSignedIn(bool signedIn);
    void setAccountEmail(const std::optional<QString> &email);

    Keychain &m_keychain;
    SettingsStore &m_settings;
    bool m_isSignedIn = false;
    std::optional<QString> m_accountEmail;
    std::optional<AuthState> m_cachedState;
    QUuid m_credentialRevision = QUuid::createUuid();
};

} // namespace oravel
