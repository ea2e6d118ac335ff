// Sign-in and sign-out: every account change moves the generation, asks the
// consent again, rebinds the player and continues what a gate held.
#include "app/AppState.h"
#include "model/AppConfig.h"

#include <QPointer>

namespace oravel {

// Moves the state from one account to another and lets held work go on. A sign-in gets an
// identity, raises m_epoch.generation, proves that a token can be had and then continues what a
// gate held. If no token comes, it falls back into resetAfterAccountChange, the same path a
// sign-out takes. Because the token wait lets other account changes run, the generation is
// compared afterwards. The view enters through beginSignIn, which keeps progress and the final
// sentence in m_signInProvider and m_signInError.
QCoro::Task<std::expected<void, std::optional<QString>>> AppState::signIn(AuthStore::Provider provider)
{
    QPointer<AppState> self(this);
    const auto identity = co_await m_auth->signIn(provider);
    if (!self)
        co_return std::unexpected(std::nullopt);
    if (!identity) {
        if (AuthStore::isCancellation(identity.error()))
            co_return std::unexpected(std::nullopt);
        co_return std::unexpected(AuthStore::describe(identity.error()));
    }
    // Raised before the token is asked for, so that imports stamped under the former account no
    // longer pass isCurrent.
    ++m_epoch.generation;
    refreshPolicy();
    m_player->invalidateClientBinding();
    const qint64 generation = m_epoch.generation;
    // Proves that the new account yields a token; every cloud step builds its own client.
    const auto client = co_await makeBackendClient();
    if (!self)
        co_return std::unexpected(std::nullopt);
    if (!client) {
        // Only the sign-in that still owns the state undoes itself. If this one made the
        // generation 5 and a sign-out made it 6 during the wait, the newer state is left alone.
        if (m_epoch.generation == generation) {
            m_auth->cancelSignIn();
            m_auth->signOut(true);
            resetAfterAccountChange();
        }
        const QString sentence = errorSentence(client.error());
        co_return std::unexpected(sentence.isEmpty() ? std::nullopt : std::optional(sentence));
    }
    // Another sign-in or a sign-out overtook this one and owns the state now.
    if (m_epoch.generation != generation)
        co_return std::unexpected(std::nullopt);
    leaveFallbackAfterGate();
    setShowAccountGate(false);
    applyVoiceAfterSignIn();
    co_await continueAfterGate();
    co_return {};
}

void AppState::applyVoiceAfterSignIn()
{
    if (const auto chosen = m_held.chosenVoice()) {
        // A voice chosen by the user goes first; emptying the slot also drops a new reading's
        // waiting voice.
        m_held.voice.reset();
        setVoice(*chosen);
        return;
    }
    // A new reading's voice waits for its own reading only.
    if (!m_held.voice || m_held.voice->newReading->request != m_readingRequest)
        return;
    const HeldReading::WaitingVoice waiting = *std::exchange(m_held.voice, std::nullopt);
    const auto &held = m_player->session();
    adoptVoiceForCurrentReading(waiting.voice, held && held->id == waiting.newReading->id);
}

void AppState::beginSignIn(const QString &provider)
{
    // A non-empty provider doubles as the busy mark, so a second request is ignored until
    // runSignInForView clears it.
    if (!m_signInProvider.isEmpty())
        return;
    const AuthStore::Provider chosen = provider == QLatin1String("apple") ? AuthStore::Provider::apple
        : provider == QLatin1String("google")                             ? AuthStore::Provider::google
                                                                          : AuthStore::Provider::email;
    // Set before the coroutine starts, since its end clears the provider; the other way round, a
    // quick end could leave the busy mark standing.
    setSignInProgress(provider, {});
    runSignInForView(chosen);
}

QCoro::Task<> AppState::runSignInForView(AuthStore::Provider provider)
{
    QPointer<AppState> self(this);
    const auto outcome = co_await signIn(provider);
    if (!self)
        co_return;
    setSignInProgress({}, outcome ? QString() : outcome.error().value_or(QString()));
}

void AppState::setSignInProgress(const QString &provider, const QString &error)
{
    if (m_signInProvider == provider && m_signInError == error)
        return;
    m_signInProvider = provider;
    m_signInError = error;
    Q_EMIT signInChanged();
}

void AppState::signOut()
{
    if (isStudioVoice(m_voice))
        setVoice(AppConfig::defaultVoice());
    m_auth->cancelSignIn();
    m_auth->signOut(true);
    resetAfterAccountChange();
}

void AppState::resetAfterAccountChange()
{
    // Callers sign out first, so the policy read here is the guest's.
    refreshPolicy();
    m_held.cloud.reading.reset();
    setShowCloudProcessingConsent(false);
    ++m_epoch.generation;
    resetForNewReading();
    if (m_player->isPlaying() || m_player->isBuffering() || m_fallbackActive) {
        // Progress is saved while the player still has its position, before the stop.
        m_player->persistProgress();
        m_player->stop();
    }
    if (m_fallbackActive)
        leaveFallbackAfterGate();
    m_player->rebind(m_environment.playbackClient(BackendClient()));
}

void AppState::adoptVoiceForCurrentReading(const Voice &voice, bool playerHoldsReading)
{
    // Applied to this reading only: the user's own last pick stays stored.
    m_adoptingNewReadingVoice = true;
    setVoice(voice);
    m_adoptingNewReadingVoice = false;
    if (playerHoldsReading)
        m_player->configure(m_voice, m_interpreterOn);
}

} // namespace oravel
