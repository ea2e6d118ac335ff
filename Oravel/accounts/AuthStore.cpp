/*
 * Keeps the account's credential record as one cached AuthState, backed by a JSON entry in the
 * keychain, beside the signed-in flag and e-mail that observers follow. The first currentState()
 * loads the record, falling back to the older separate items, and later calls answer from the
 * cache. setState replaces the cache and starts a write, whose result comes back through
 * recordWritten and decides whether the store counts as session-only. invalidateCredentials moves
 * the revision and cancels the work begun under the old one, so late results can be told from
 * current ones.
 */
#include "accounts/AuthStore.h"

#include "accounts/AuthFlowRace.h"
#include "accounts/Keychain.h"
#include "model/UuidText.h"
#include "platform/Logging.h"
#include "platform/async/CancellableSleep.h"
#include "platform/async/SharedResult.h"
#include "platform/settings/SettingsStore.h"
#include "shared/json/StrictJson.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QStringDecoder>
#include <array>

namespace oravel {

namespace {

const QString accountEmailKey = QStringLiteral("accountEmail");
// Only read and removed: deviceID() moves a value found here into the credential record.
const QString anonDeviceIDKey = QStringLiteral("anonDeviceID");
// Where the device identifier is kept too once the keychain could not keep the
// record, so the guest consent scope stays the same from one launch to the next.
const QString sessionOnlyDeviceIDKey = QStringLiteral("deviceID");

// Items of earlier versions, in record field order.
const std::array<QString, 4> legacyAccounts = { QStringLiteral("workos-access-token"),
    QStringLiteral("workos-refresh-token"), QStringLiteral("guest-token"), QStringLiteral("device-id") };

// Gives none for invalid bytes instead of text with replacement characters, which would pass for a
// token. Empty input gives an empty string, not none.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Decodes the middle piece of a token into its claims; the other two pieces are only counted.
std::optional<QJsonObject> jwtPayload(const QString &token)
{
    // Empty pieces are dropped before the count, so "header.payload." has two pieces and is turned
    // down.
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    // Tokens use the URL alphabet without padding, while the decoder below expects the standard
    // alphabet. A piece of 38 characters gets two "=", since 38 % 4 is 2.
    QString base64 = pieces.at(1);
    base64.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (base64.size() % 4 != 0)
        base64.append(QLatin1Char('='));
    // Without the abort option the decoder skips illegal characters and returns altered bytes as
    // if they were good.
    const auto decoded
        = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return strictjson::parseObject(*decoded);
}

} // namespace

// A field without a value is left out, not written as null; fromJson reads a missing key as none,
// so the record survives the round trip unchanged.
QByteArray AuthStore::AuthState::toJson() const
{
    QJsonObject object;
    const auto put = [&object](const char *key, const std::optional<QString> &value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    put("accessToken", accessToken);
    put("refreshToken", refreshToken);
    put("guestToken", guestToken);
    put("deviceID", deviceID);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AuthStore::AuthState> AuthStore::AuthState::fromJson(const QByteArray &data)
{
    const auto object = strictjson::parseObject(data);
    if (!object)
        return std::nullopt;
    // Each result has two layers: the outer one is empty for a value of the wrong type, the inner
    // one for a missing or null value. The check below tests only the outer layer, so a record
    // without tokens is still valid.
    const auto accessToken = strictjson::optionalString(*object, QLatin1StringView("accessToken"));
    const auto refreshToken = strictjson::optionalString(*object, QLatin1StringView("refreshToken"));
    const auto guestToken = strictjson::optionalString(*object, QLatin1StringView("guestToken"));
    const auto deviceID = strictjson::optionalString(*object, QLatin1StringView("deviceID"));
    if (!accessToken || !refreshToken || !guestToken || !deviceID)
        return std::nullopt;
    return AuthState { *accessToken, *refreshToken, *guestToken, *deviceID };
}

QString AuthStore::AuthError::errorDescription() const
{
    // There is no default case, so the compiler can point out a Kind added without a text.
    switch (kind) {
    case Kind::provider:
        return message;
    case Kind::notConfigured:
        return QStringLiteral("Sign-in isn't configured yet (WorkOS client ID pending).");
    case Kind::cancelled:
        return QStringLiteral("Sign-in was cancelled.");
    case Kind::timedOut:
        return QStringLiteral("Sign-in didn't finish in time. Please try again.");
    case Kind::alreadyInProgress:
        return QStringLiteral("Sign-in is already in progress.");
    case Kind::sessionExpired:
        return QStringLiteral("Your session expired. Please sign in again.");
    case Kind::badResponse:
        return QStringLiteral("Unexpected response from the sign-in service.");
    }
    return {};
}

// `network` is left empty, and calling an empty std::function throws std::bad_function_call. A
// store that has to reach the network needs Services with that entry filled in.
AuthStore::Services AuthStore::systemServices()
{
    return { [](const QUrl &url) { return QDesktopServices::openUrl(url); }, sleepFor,
        [] { return QDateTime::currentDateTimeUtc(); }, {} };
}

AuthStore::AuthStore(Keychain &keychain, SettingsStore &settings, QObject *parent)
    : AuthStore(keychain, settings, systemServices(), parent)
{
}

AuthStore::AuthStore(Keychain &keychain, SettingsStore &settings, Services services, QObject *parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_settings(settings)
    , m_services(std::move(services))
{
    // This first read fills the cache and may already move older items into the record. Only the
    // presence of an access token counts; an expired one still means signed in.
    m_isSignedIn = currentState().accessToken.has_value();
    if (!m_keychain.isPersistent())
        m_isSessionOnly = true;
    // The e-mail lives in the settings, apart from the keychain record, so it loads even when the
    // record cannot be read.
    m_accountEmail = m_settings.string(accountEmailKey);
}

AuthStore::~AuthStore()
{
    // A waiting sign-in or refresh wakes, finds the store gone and ends.
    m_revisionWork.cancel();
    // The waiting coroutine holds its own share of the race, so the race outlives the store until
    // the waiter has woken.
    if (m_activeAuthRace)
        m_activeAuthRace->resumeThrowing(AuthError { AuthError::Kind::cancelled, {} });
}

// Returns a copy: changing it has no effect until it is passed to setState.
AuthStore::AuthState AuthStore::currentState()
{
    if (!m_cachedState)
        m_cachedState = loadState();
    return *m_cachedState;
}

AuthStore::AuthState AuthStore::loadState()
{
    // An entry that is missing, unreadable or not a valid record leads to the older items below.
    const Keychain::ReadResult stored = m_keychain.read(QLatin1String(stateAccount));
    if (stored.status == Keychain::ReadStatus::found) {
        if (auto state = AuthState::fromJson(stored.data))
            return *state;
    }
    // The slots follow legacyAccounts, and that follows the field order of AuthState: index 2 is
    // "guest-token" and becomes guestToken. Reordering one without the others would mix up the
    // credentials.
    std::array<std::optional<QString>, 4> values;
    bool anyValue = false;
    for (size_t i = 0; i < legacyAccounts.size(); ++i) {
        const Keychain::ReadResult item = m_keychain.read(legacyAccounts.at(i));
        if (item.status == Keychain::ReadStatus::found)
            values.at(i) = strictUtf8(item.data);
        anyValue = anyValue || values.at(i).has_value();
    }
    AuthState state { values.at(0), values.at(1), values.at(2), values.at(3) };
    // With no older value found, nothing is written or removed, and an empty record is returned.
    if (anyValue) {
        saveState(state);
        for (const QString &account : legacyAccounts)
            m_keychain.remove(account);
    }
    return state;
}

void AuthStore::saveState(const AuthState &state, bool removeIfUnwritten)
{
    // The number tells recordWritten whether a newer write has begun since. The callback holds a
    // QPointer, as the store may be gone when it runs, and its own copy of the identifier.
    const quint64 write = ++m_recordWrites;
    m_keychain.write(QLatin1String(stateAccount), state.toJson(),
        [self = QPointer<AuthStore>(this), write, deviceID = state.deviceID, removeIfUnwritten](
            bool written) {
            if (self)
                self->recordWritten(write, written, deviceID, removeIfUnwritten);
        });
}

// Takes the result of one write. If write 4 fails after write 5 has begun, its device identifier
// is still kept, but it neither changes the session-only flag nor removes the record, which by
// then is write 5's concern.
void AuthStore::recordWritten(
    quint64 write, bool written, const std::optional<QString> &deviceID, bool removeIfUnwritten)
{
    // The device identifier is no secret; the consent given for it must not
    // be asked again at every launch.
    if (!written && deviceID)
        keepDeviceIDInSettings(*deviceID);
    // A later write has its own say.
    if (write != m_recordWrites)
        return;
    // A successful write is not enough when the keychain itself does not last. The flag can also
    // go back to false after a later success.
    const bool sessionOnly = !written || !m_keychain.isPersistent();
    if (m_isSessionOnly != sessionOnly) {
        m_isSessionOnly = sessionOnly;
        Q_EMIT isSessionOnlyChanged();
    }
    // Tokens that a failed write left behind must not outlive a sign-out.
    if (!written && removeIfUnwritten) {
        qCWarning(lcAccounts) << "The signed-out record could not be kept; removing the stored record.";
        m_keychain.remove(QLatin1String(stateAccount));
    }
}

void AuthStore::keepDeviceIDInSettings(const QString &id)
{
    if (m_settings.string(sessionOnlyDeviceIDKey) != id)
        m_settings.setString(sessionOnlyDeviceIDKey, id);
}

void AuthStore::setState(const AuthState &state)
{
    // The cache changes first, so the session goes on with the new credentials even if the
    // keychain refuses them.
    m_cachedState = state;
    saveState(state);
}

QString AuthStore::deviceID()
{
    AuthState state = currentState();
    if (state.deviceID)
        return *state.deviceID;
    // Earlier versions kept it in the settings, and so does a launch whose
    // keychain could not keep the record.
    std::optional<QString> id = m_settings.string(anonDeviceIDKey);
    if (!id)
        id = m_settings.string(sessionOnlyDeviceIDKey);
    // The order is the record, the older settings key, the session-only key, then a new UUID, so
    // an existing identifier is reused wherever it was kept.
    state.deviceID = id.value_or(uuidText(QUuid::createUuid()));
    setState(state);
    m_settings.remove(anonDeviceIDKey);
    // recordWritten copies the identifier only after a failed write. A keychain that accepts the
    // write but forgets it later needs the copy made here.
    if (!m_keychain.isPersistent())
        keepDeviceIDInSettings(*state.deviceID);
    return *state.deviceID;
}

// Touches only the stored value; the property and its signal belong to setAccountEmail.
void AuthStore::persistEmail(const std::optional<QString> &email)
{
    if (email)
        m_settings.setString(accountEmailKey, *email);
    else
        m_settings.remove(accountEmailKey);
}

void AuthStore::invalidateCredentials()
{
    // The revision moves before the cancellation, so work woken by it already sees that it is out
    // of date.
    m_credentialRevision = QUuid::createUuid();
    // The running refresh and code exchange belong to the old revision.
    m_revisionWork.cancel();
    // A cancelled source stays cancelled, so the new revision needs a fresh one. Dropping the
    // flight keeps later callers from joining the old refresh.
    m_revisionWork = CancellationSource();
    m_refreshFlight.reset();
    Q_EMIT credentialRevisionChanged();
}

std::optional<QString> AuthStore::accessTokenSubject()
{
    const std::optional<QString> token = currentState().accessToken;
    if (!m_isSignedIn || !token)
        return std::nullopt;
    const auto payload = jwtPayload(*token);
    if (!payload)
        return std::nullopt;
    return strictjson::nonEmptyStringIfPresent(*payload, QLatin1StringView("sub"));
}

bool AuthStore::isExpiringSoon(const QString &token, const QDateTime &now)
{
    const auto payload = jwtPayload(token);
    if (!payload)
        return true;
    const auto expiry = strictjson::numberIfPresent(*payload, QLatin1StringView("exp"));
    if (!expiry)
        return true;
    // With an expiry of 1000, a clock at 940.0 leaves 60.0 seconds and the token still counts as
    // good; at 940.5 it has 59.5 left and counts as expiring. A token already past its expiry
    // gives a negative number, also below 60.
    const double secondsLeft = *expiry - static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0;
    return secondsLeft < 60.0;
}

void AuthStore::setSignedIn(bool signedIn)
{
    if (m_isSignedIn == signedIn)
        return;
    // Set before the signal, so a slot that reads the property back gets the new value.
    m_isSignedIn = signedIn;
    Q_EMIT isSignedInChanged();
}

void AuthStore::setAccountEmail(const std::optional<QString> &email)
{
    // Compares the optionals, so a change between none and an empty string is announced although
    // accountEmailText() returns the same text for both.
    if (m_accountEmail == email)
        return;
    m_accountEmail = email;
    Q_EMIT accountEmailChanged();
}

} // namespace oravel
