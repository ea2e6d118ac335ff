/*
 * Builds the central state, restores its settings, loads the library and publishes changes to the
 * windows. The constructor makes sign-in and the player before it reads the settings, because the
 * stored voice depends on the one and the speed goes to the other. start() arms the shortcut,
 * decides on onboarding and awaits the background load, which fills the list and may then start
 * the home reading. Most published setters signal only a real change, while the settings setters
 * also write their key each time.
 */
#include "app/AppState.h"

#include "app/GuardedReadingStore.h"
#include "app/SettingsKeys.h"
#include "backend/NetworkSession.h"
#include "model/AppConfig.h"
#include "model/LocalStore.h"
#include "platform/Logging.h"
#include "platform/settings/SettingsStore.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>
#include <cmath>

namespace oravel {

namespace {

const QString saveFailedMessage
    = QStringLiteral("Couldn’t save this reading. Check that there’s free space on the disk.");
const QString storeLinkedMessage = QStringLiteral(
    "Readings can’t be saved: their folder is a link to somewhere else. Put a real folder in its place, then "
    "start again.");

// A stored speed of the wrong type or a non-finite one counts as absent.
double storedSpeed(const SettingsStore &settings)
{
    // A whole speed may be stored as an integer, so a stored 2 is read by the second attempt and
    // becomes 2.0. Without either the speed is 1.0.
    std::optional<double> speed = settings.number(settingsKey::speed);
    if (!speed) {
        if (const auto whole = settings.integer(settingsKey::speed))
            speed = static_cast<double>(*whole);
    }
    return speed && std::isfinite(*speed) ? *speed : 1.0;
}

} // namespace

bool AppState::isStudioVoice(const Voice &voice)
{
    return voice.provider == QLatin1String(Voice::elevenLabs);
}

// Members are initialized in the order the header declares them: m_environment has to come before
// m_clock and m_readingStore, which read from it. A failed save reported by the guarded store ends
// as the status message.
AppState::AppState(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_clock(m_environment.player.clock)
    , m_readingStore(std::make_shared<GuardedReadingStore>(
          m_environment.store, this, [this] { setStatusMessage(saveFailedMessage); }))
{
    // A copy, completed with the shared network session when the environment brings none.
    AuthStore::Services auth = m_environment.auth;
    if (!auth.network)
        auth.network = sharedNetworkSession;
    m_auth
        = std::make_unique<AuthStore>(m_environment.keychain, m_environment.settings, std::move(auth), this);
    // Moves the player's services out of the environment, so m_environment.player must not be used
    // after this; m_clock took its copy earlier. The store is then replaced, so that the player
    // saves through the guarded one.
    PlaybackEngine::Services services = std::move(m_environment.player);
    services.store = m_readingStore;
    m_player = std::make_unique<PlaybackEngine>(std::move(services), this);
    m_hotkeys = std::make_unique<HotkeyManager>(
        m_environment.settings, m_environment.keyGrabber ? m_environment.keyGrabber() : nullptr);
    // Host is a private base, which make_unique could not convert to by itself, so the cast is
    // done here where the base is accessible.
    m_images = std::make_unique<ReadingImages>(
        static_cast<ReadingImages::Host &>(*this), m_environment.reachability);
    readSettings();
    wirePlayerCallbacks();
}

AppState::~AppState()
{
    // The launch decode uses the store, which may go right after this object.
    m_libraryLoad.waitForFinished();
}

void AppState::readSettings()
{
    const SettingsStore &settings = m_environment.settings;
    m_interpreterOn = settings.boolean(settingsKey::interpreterOn).value_or(true);
    m_voice = AppConfig::voice(settings.string(settingsKey::voiceID).value_or(QStringLiteral("glimra")));
    // Signed out, a studio voice gives way to the default one in memory only. The stored choice
    // stays, so a later start with an account finds it again.
    if (!m_auth->isSignedIn() && isStudioVoice(m_voice))
        m_voice = AppConfig::defaultVoice();
    // Has to follow the voice check above, as it is given the voice that remains after it.
    m_newReadingVoicePreferences = NewReadingVoicePreferences::load(settings, m_voice);
    // Any other stored value, or none, means seven days.
    m_autoDeletePolicy = settings.string(settingsKey::autoDeletePolicy) == QLatin1String("24h")
        ? AutoDeletePolicy::hours24
        : AutoDeletePolicy::days7;
    m_player->setSpeed(storedSpeed(settings));
}

void AppState::wirePlayerCallbacks()
{
    QPointer<AppState> self(this);
    m_player->onGateRequired = [self](const BackendError &error) {
        // The callbacks act only for the account the player was set up under: with generation 4
        // and playbackGeneration 3 they do nothing until the player is set up again.
        if (!self || !self->m_epoch.playerIsCurrent())
            return;
        // Noted before the gate is handled, so the hold already says that the player is to resume.
        self->m_held.gate.resumePlayer = true;
        self->handleGateRequired(error);
    };
    m_player->onAvailabilityFallback = [self] {
        if (!self || !self->m_epoch.playerIsCurrent())
            return;
        self->enterServiceContinuityFallback();
    };
}

void AppState::setInterpreterOn(bool on)
{
    if (m_interpreterOn != on) {
        m_interpreterOn = on;
        Q_EMIT interpreterOnChanged();
    }
    m_environment.settings.setBoolean(settingsKey::interpreterOn, on);
    m_player->configure(m_voice, m_interpreterOn);
}

void AppState::setVoice(const Voice &voice)
{
    // Signed out, a studio voice is kept as the waiting voice, the default one is set and stored
    // through a second call, and the account sheet opens. The default voice must not be a studio
    // voice, or this call would never end.
    if (!m_auth->isSignedIn() && isStudioVoice(voice)) {
        m_held.voice = HeldReading::WaitingVoice { voice, std::nullopt };
        setVoice(AppConfig::defaultVoice());
        setShowAccountGate(true);
        return;
    }
    if (m_voice != voice) {
        m_voice = voice;
        Q_EMIT voiceChanged();
    }
    // While a reading adopts its own voice, the property changes but the stored choice does not,
    // and the player is not configured from here.
    if (m_adoptingNewReadingVoice)
        return;
    m_environment.settings.setString(settingsKey::voiceID, voice.id);
    m_player->configure(m_voice, m_interpreterOn);
}

void AppState::setNewReadingVoicePreferences(const NewReadingVoicePreferences &preferences)
{
    if (m_newReadingVoicePreferences != preferences) {
        m_newReadingVoicePreferences = preferences;
        Q_EMIT newReadingVoicePreferencesChanged();
    }
    NewReadingVoicePreferences::save(m_environment.settings, preferences);
}

void AppState::setAutoDeletePolicy(AutoDeletePolicy policy)
{
    if (m_autoDeletePolicy != policy) {
        m_autoDeletePolicy = policy;
        Q_EMIT autoDeletePolicyChanged();
    }
    m_environment.settings.setString(settingsKey::autoDeletePolicy, rawValue(policy));
    // Applied at once, so readings that the new policy lets expire leave the list without waiting
    // for the next start.
    applyAutoDelete();
}

void AppState::setAutoDeletePolicyText(const QString &raw)
{
    setAutoDeletePolicy(raw == QLatin1String("24h") ? AutoDeletePolicy::hours24 : AutoDeletePolicy::days7);
}

void AppState::applyAutoDelete()
{
    setSessions(
        m_environment.store.autoDeleteAndLoadAll(m_autoDeletePolicy, QDateTime::currentDateTimeUtc()));
}

void AppState::reloadSessions()
{
    setSessions(m_environment.store.loadAll());
}

void AppState::start()
{
    // Set before the manager starts, so no key press finds it empty. The reading is queued for a
    // later turn, and the pointer is checked there because the state may be gone by then.
    m_hotkeys->onHotkey = [self = QPointer<AppState>(this)] {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->readClipboardFromHotkey();
        });
    };
    m_hotkeys->start();
    // Decided before the library load: a reading handed over at launch must
    // find onboarding already showing, not open the consent sheet under it.
    if (m_environment.settings.string(settingsKey::onboardingVersion) != QLatin1String(onboardingVersion))
        setShowOnboarding(true);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    loadLibrary();
}

void AppState::beginLibraryLoad()
{
    // The load may be begun early, while the window is built; start() then gets here again and
    // awaits the same future.
    if (m_libraryLoadBegun)
        return;
    m_libraryLoadBegun = true;
    // Decoding every stored reading takes longer than a frame once the library
    // grows; it runs beside the main thread, which waits for it.
    m_libraryLoad = QtConcurrent::run(
        [&store = m_environment.store, policy = m_autoDeletePolicy, now = QDateTime::currentDateTimeUtc()] {
            // Runs on a worker thread: policy and time were copied on the main thread, and the
            // store is held by reference, which is why the destructor waits for this. Cleaning up
            // comes first, so the list returned reflects it.
            store.sweep(now);
            removeStaleInboxItems(now);
            return store.autoDeleteAndLoadAll(policy, now);
        });
}

QCoro::Task<> AppState::loadLibrary()
{
    QPointer<AppState> self(this);
    beginLibraryLoad();
    // The destructor waits for the load but not for this coroutine to resume, so no member may be
    // touched before the check below.
    QList<ListeningSession> sessions = co_await m_libraryLoad;
    if (!self)
        co_return;
    qCDebug(lcApp) << "library loaded:" << sessions.size() << "readings";
    setSessions(std::move(sessions));
    // A link in place of the store's folders keeps every reading out of it.
    if (m_environment.store.isLinkedElsewhere())
        setStatusMessage(storeLinkedMessage);
    // Set after the list, so whoever reacts to the signal finds the readings in place. The home
    // selection comes last because it picks from them.
    m_homePlayback.libraryReady = true;
    Q_EMIT libraryReadyChanged();
    syncHomeSelection();
}

void AppState::syncHomeSelection()
{
    // Returns before the autoplay reading is taken, so it is still there for a later call once the
    // sheet has closed.
    if (m_selectedSessionID || m_player->hasSession() || m_showOnboarding || m_showAccountGate)
        return;
    if (const auto reading = m_homePlayback.takeAutoplaySession(m_sessions))
        playReading(*reading, std::nullopt, false);
}

void AppState::setMainContentVisible(bool visible)
{
    // Recorded before the selection is synced, as the same object decides there which reading may
    // start by itself.
    m_homePlayback.visible = visible;
    if (!visible)
        return;
    // Before the launch load is done it brings the list itself, off the main thread.
    if (m_homePlayback.libraryReady)
        reloadSessions();
    syncHomeSelection();
}

void AppState::persistPlaybackPosition()
{
    // The order matters: this may queue a save, and finishSaves then writes what is queued. The
    // other way round the last position could be lost.
    m_player->persistProgress();
    m_environment.store.finishSaves();
}

void AppState::setSessions(QList<ListeningSession> sessions)
{
    // Signals without comparing, so listeners refresh after each reload, even when the list is the
    // same.
    m_sessions = std::move(sessions);
    Q_EMIT sessionsChanged();
}

void AppState::setSelectedSessionIDText(const QString &id)
{
    // QML passes plain text, so an empty string stands for no selection.
    const std::optional<QString> value = id.isEmpty() ? std::nullopt : std::optional(id);
    if (m_selectedSessionID == value)
        return;
    m_selectedSessionID = value;
    Q_EMIT selectedSessionIDChanged();
}

void AppState::setStartingSessionID(const std::optional<QString> &id)
{
    if (m_startingSessionID == id)
        return;
    m_startingSessionID = id;
    Q_EMIT startingSessionIDChanged();
}

void AppState::setShowAccountGate(bool shown)
{
    if (m_showAccountGate == shown)
        return;
    // Each time the sheet is asked for it starts without an old error.
    if (shown && m_signInProvider.isEmpty())
        setSignInProgress({}, {});
    // While a sign-in runs its provider is not empty and its progress is left alone. Otherwise the
    // old error is cleared before the sheet is announced.
    m_showAccountGate = shown;
    Q_EMIT showAccountGateChanged();
}

void AppState::setShowOnboarding(bool shown)
{
    if (m_showOnboarding == shown)
        return;
    m_showOnboarding = shown;
    Q_EMIT showOnboardingChanged();
}

void AppState::setShowCloudProcessingConsent(bool shown)
{
    if (m_showCloudProcessingConsent == shown)
        return;
    m_showCloudProcessingConsent = shown;
    Q_EMIT showCloudProcessingConsentChanged();
}

void AppState::setFallbackBannerDismissed(bool dismissed)
{
    if (m_fallbackBannerDismissed == dismissed)
        return;
    m_fallbackBannerDismissed = dismissed;
    Q_EMIT fallbackBannerDismissedChanged();
}

void AppState::setStatusMessage(const std::optional<QString> &message)
{
    // The same sentence twice in a row signals only once; clearing it in between makes it signal
    // again.
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    Q_EMIT statusMessageChanged();
}

void AppState::setImportActivity(const ImportActivity &activity)
{
    if (m_importActivity == activity)
        return;
    m_importActivity = activity;
    Q_EMIT importActivityChanged();
}

void AppState::finishImport(QUuid request)
{
    // Changed on a copy, so that setImportActivity can compare it with the old value and signal
    // only a difference. intakeEnded follows in either case.
    ImportActivity activity = m_importActivity;
    activity.finish(request);
    setImportActivity(activity);
    Q_EMIT intakeEnded(request);
}

void AppState::setFallbackActive(bool active)
{
    if (m_fallbackActive == active)
        return;
    m_fallbackActive = active;
    Q_EMIT fallbackActiveChanged();
}

void AppState::setServiceContinuityActive(bool active)
{
    // Separate from fallbackActive: neither setter touches the other's flag, so code that changes
    // both states has to call both.
    if (m_serviceContinuityActive == active)
        return;
    m_serviceContinuityActive = active;
    Q_EMIT serviceContinuityActiveChanged();
}

} // namespace oravel
