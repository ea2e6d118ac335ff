// Cloud consent, backend clients and the gates in front of the cloud.
#include "accounts/CloudProcessingConsent.h"
#include "accounts/CloudProcessingPolicyState.h"
#include "app/AppState.h"
#include "app/GuardedReadingStore.h"
#include "app/SettingsKeys.h"
#include "model/AppConfig.h"
#include "model/HexEncodedBytes.h"
#include "model/UuidText.h"
#include "platform/settings/SettingsStore.h"

#include <QCryptographicHash>
#include <QPointer>

namespace oravel {

// Guards the way to the cloud: it keeps the consent, builds backend clients and decides what
// becomes of a reading that cannot go on. Consent is stored under a key made of server and
// identity, so a change of either needs its own consent. Waiting readings sit in m_held: the cloud
// part waits for consent or a retry, the gate part for continueAfterGate. routeStartError sorts
// failures into a gate, a status sentence or, for a cancellation, silence; errorSentence
// accordingly returns an empty string for Cancelled.
QString AppState::errorSentence(const ClientError &error)
{
    return std::visit(
        [](const auto &e) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, Cancelled>)
                return {};
            else
                return e.errorDescription();
        },
        error);
}

QString AppState::consentScopeKey()
{
    QString identity;
    if (m_auth->isSignedIn()) {
        // When the token names no subject, the credential revision stands in, so consent given
        // under one such revision does not count for another.
        identity = m_auth->accessTokenSubject().value_or(
            QStringLiteral("unknown-account-") + uuidText(m_auth->credentialRevision()));
    } else {
        identity = QStringLiteral("guest-") + m_auth->deviceID();
    }
    // The line break keeps address and identity apart; a fully encoded URL holds no raw line
    // break, so two different pairs cannot run together into the same text.
    const QString text = AppConfig::backendBaseURL(m_environment.settings).toString(QUrl::FullyEncoded)
        + QLatin1Char('\n') + identity;
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return hexEncodedBytes(digest).join(QString());
}

CloudProcessingPolicy AppState::storedCloudProcessingPolicy()
{
    return CloudProcessingConsent::storedPolicy(m_environment.settings, consentScopeKey());
}

void AppState::refreshPolicy()
{
    CloudProcessingPolicyState::shared().update(consentScopeKey(), storedCloudProcessingPolicy());
}

// The held reading, else the player's when no import runs; never a deleted one.
std::optional<ListeningSession> AppState::readingToContinue() const
{
    if (m_held.cloud.reading)
        return m_held.cloud.reading;
    const auto &held = m_player->session();
    if (m_importActivity.isActive() || !held || m_readingStore->isDeleted(held->id))
        return std::nullopt;
    return held;
}

bool AppState::acceptCloudProcessing(const QString &scope)
{
    // The scope is the key the question was asked for. If the account or server changed while it
    // was open, the answer belongs to another key and is refused.
    if (scope != consentScopeKey())
        return false;
    // Reading and images are copied out first, because m_held.cloud is emptied before they are
    // used.
    const std::optional<ListeningSession> reading = readingToContinue();
    const ImageSlots images = m_held.cloud.images;
    if (reading)
        resetForNewReading();
    m_player->invalidateClientBinding();
    // Stored before refreshPolicy, which reads the choice back from the settings, and before the
    // reading restarts, so that the restart already finds the consent.
    CloudProcessingConsent::accepted(consentScopeKey()).store(m_environment.settings);
    refreshPolicy();
    m_held.cloud = {};
    setShowCloudProcessingConsent(false);
    if (reading) {
        // Open image slots need beginCloudProcessing, under the request that resetForNewReading
        // has just set; a reading without them can be played directly.
        if (!images.isEmpty())
            beginCloudProcessing(*reading, m_readingRequest, images);
        else
            playReading(*reading, std::nullopt, false);
    }
    return true;
}

bool AppState::completeOnboarding(bool agrees, const QString &scope)
{
    // acceptCloudProcessing comes last because it stores the consent: it must not run without
    // agreement or for an outdated scope. The onboarding marks below are written only once it has
    // succeeded.
    if (!agrees || scope != consentScopeKey() || !acceptCloudProcessing(scope))
        return false;
    m_environment.settings.setBoolean(QStringLiteral("hasSeenOnboarding"), true);
    m_environment.settings.setString(settingsKey::onboardingVersion, QLatin1String(onboardingVersion));
    setShowOnboarding(false);
    return true;
}

void AppState::handleServerChanged()
{
    const std::optional<ListeningSession> reading = readingToContinue();
    // Images already held go before the ones now open, and both are read before the reset below
    // starts a new request.
    const ImageSlots images = m_held.cloud.images.isEmpty() ? m_images->openSlots() : m_held.cloud.images;
    if (reading) {
        resetForNewReading();
    } else if (m_player->isPlaying() || m_player->isBuffering()) {
        m_player->persistProgress();
        m_player->stop();
    }
    m_player->invalidateClientBinding();
    refreshPolicy();
    // The reading is held, not restarted: it goes on when acceptCloudProcessing or
    // retryCloudProcessing picks it up. Without a reading the images have no owner and are
    // dropped.
    m_held.cloud = { reading, reading ? images : ImageSlots {} };
    setShowCloudProcessingConsent(false);
    setStatusMessage(QStringLiteral("The server address changed. Review terms before continuing."));
}

bool AppState::needsCloudRecovery() const
{
    return m_held.cloud.reading.has_value() || !m_player->errorMessage().isEmpty()
        || m_serviceContinuityActive;
}

void AppState::retryCloudProcessing()
{
    std::optional<ListeningSession> reading = m_held.cloud.reading;
    const auto &held = m_player->session();
    // Unlike readingToContinue, this takes the player's reading even while an import is active,
    // though never a deleted one.
    if (!reading && held && !m_readingStore->isDeleted(held->id))
        reading = held;
    if (!reading)
        return;
    const ImageSlots images = m_held.cloud.images;
    if (!images.isEmpty()) {
        const QUuid request = resetForNewReading();
        beginCloudProcessing(*reading, request, images);
    } else {
        // Also while the system voice reads it (or is paused in it): the
        // reading goes back to the cloud from where it is.
        restartReading(*reading, std::nullopt);
    }
}

void AppState::holdForCloudRecovery(const QString &readingID, const std::optional<QString> &message)
{
    const ImageSlots images = m_images->openSlots();
    resetForNewReading();
    const auto &held = m_player->session();
    // The player's copy is used if it is the reading asked for, otherwise the stored one is looked
    // up by its ID.
    m_held.cloud = { held && held->id == readingID ? held : storedReading(readingID), images };
    setStatusMessage(message);
}

QCoro::Task<std::expected<BackendClient, AppState::ClientError>> AppState::makeBackendClient()
{
    refreshPolicy();
    // A guest gets a client without a token and no error; whether an account is needed shows
    // later, as accountRequired.
    if (!m_auth->isSignedIn())
        co_return BackendClient();
    QPointer<AppState> self(this);
    const auto token = co_await m_auth->validAccessToken();
    if (!self)
        co_return std::unexpected(ClientError(Cancelled {}));
    if (!token)
        co_return std::unexpected(ClientError(token.error()));
    // The call can succeed and still bring no token. Reporting accountRequired makes
    // routeStartError open the account gate.
    if (!*token)
        co_return std::unexpected(ClientError(BackendError::of(BackendError::Kind::accountRequired)));
    co_return BackendClient(**token);
}

void AppState::handleGateRequired(const BackendError &error)
{
    using Kind = BackendError::Kind;
    switch (error.kind) {
    case Kind::accountRequired:
        setShowAccountGate(true);
        return;
    case Kind::studioVoiceRequiresAccount:
        // Signing in again would not help someone who is signed in, so they get the sentence and
        // not the gate.
        if (m_auth->isSignedIn())
            setStatusMessage(error.errorDescription());
        else
            setShowAccountGate(true);
        return;
    case Kind::cloudProcessingChoiceRequired:
        // During onboarding the consent is given through completeOnboarding, so no second question
        // is opened.
        if (!m_showOnboarding)
            setShowCloudProcessingConsent(true);
        return;
    case Kind::http:
    case Kind::synthesisUnavailable:
    case Kind::voiceUnavailable:
    case Kind::cloudProcessingUnavailable:
    case Kind::badResponse:
        setStatusMessage(error.errorDescription());
        return;
    }
}

void AppState::routeStartError(const ClientError &error, const std::optional<ListeningSession> &reading)
{
    if (const auto *backend = std::get_if<BackendError>(&error)) {
        using Kind = BackendError::Kind;
        if (backend->kind == Kind::accountRequired || backend->kind == Kind::studioVoiceRequiresAccount
            || backend->kind == Kind::cloudProcessingChoiceRequired) {
            // Kept before the gate opens, so that continueAfterGate finds it. A call without a
            // reading leaves one held earlier in place.
            if (reading)
                m_held.gate.reading = reading;
            handleGateRequired(*backend);
            return;
        }
    }
    // An expired session is handled like a missing account, by a gate that keeps the reading;
    // other sign-in errors only show their sentence.
    if (const auto *auth = std::get_if<AuthStore::AuthError>(&error);
        auth && auth->kind == AuthStore::AuthError::Kind::sessionExpired) {
        if (reading)
            m_held.gate.reading = reading;
        setShowAccountGate(true);
        return;
    }
    // A cancellation has no sentence to show.
    if (std::holds_alternative<Cancelled>(error))
        return;
    setStatusMessage(errorSentence(error));
}

void AppState::enterServiceContinuityFallback()
{
    setServiceContinuityActive(true);
    setFallbackActive(true);
    setFallbackBannerDismissed(true);
    m_player->setFallbackActive(true);
}

void AppState::leaveFallbackAfterGate()
{
    setServiceContinuityActive(false);
    if (m_fallbackActive) {
        setFallbackActive(false);
        m_player->setFallbackActive(false);
    }
}

// A reading held for the cloud and behind the gate at once goes on through
// the gate: the cloud's hold on it ends with its sentence, leaving its images.
AppState::ImageSlots AppState::takeCloudHold(const QString &readingID)
{
    if (!m_held.cloudHolds(readingID))
        return {};
    setStatusMessage(std::nullopt);
    return std::exchange(m_held.cloud, {}).images;
}

QCoro::Task<> AppState::continueAfterGate()
{
    QPointer<AppState> self(this);
    const QUuid request = m_readingRequest;
    if (m_held.gate.reading) {
        // Emptying the gate before the wait means that a second call during it cannot start the
        // same reading again. If the client fails for want of an account, routeStartError puts the
        // reading back.
        const ListeningSession reading = *std::exchange(m_held.gate, {}).reading;
        auto client = co_await makeBackendClient();
        if (!self || m_readingRequest != request)
            co_return;
        if (!client) {
            routeStartError(client.error(), reading);
            co_return;
        }
        // Notes the account generation the player's client belongs to, as the rebind below does
        // too.
        m_epoch.playbackGeneration = m_epoch.generation;
        const ImageSlots images = takeCloudHold(reading.id);
        loadIntoPlayer(reading, m_environment.playbackClient(std::move(*client)));
        // What the cloud's hold kept open is resolved while it plays.
        m_images->setOpenSlots(images);
        m_images->resolve(reading.id, images, {});
        co_return;
    }
    if (m_auth->isSignedIn()) {
        auto client = co_await makeBackendClient();
        if (!self || m_readingRequest != request)
            co_return;
        if (client) {
            m_epoch.playbackGeneration = m_epoch.generation;
            m_player->rebind(m_environment.playbackClient(std::move(*client)));
        }
    }
    // Reads and clears the mark in one step, so one gate leads to one resume.
    if (std::exchange(m_held.gate.resumePlayer, false))
        m_player->resume();
}

} // namespace oravel
