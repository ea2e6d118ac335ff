#include "ui/MainWindowController.h"

#include "app/AppState.h"
#include "model/AppConfig.h"
#include "model/ListeningSessionRules.h"
#include "ui/MainWindowSelection.h"

namespace oravel {

MainWindowController::MainWindowController(AppState &state, const Theme &theme, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_player(state.player())
    , m_transcript(*this, theme)
    , m_dropHandler(*this)
    , m_onboarding(*this)
    , m_settings(state)
{
    m_recent.setStatus([this](const ListeningSession &reading) { return m_state.isPlaying(reading.id); },
        [this](const ListeningSession &reading) { return m_state.hasDownloadableAudio(reading); });
    connectState();
    sessionsChanged();
}

void MainWindowController::connectState()
{
    connect(&m_state, &AppState::sessionsChanged, this, &MainWindowController::sessionsChanged);
    for (const auto signal : { &AppState::selectedSessionIDChanged, &AppState::startingSessionIDChanged,
             &AppState::importActivityChanged, &AppState::statusMessageChanged,
             &AppState::showCloudProcessingConsentChanged, &AppState::serviceContinuityActiveChanged })
        connect(&m_state, signal, this, &MainWindowController::refresh);
    for (const auto signal : { &PlaybackEngine::sessionChanged, &PlaybackEngine::isPlayingChanged,
             &PlaybackEngine::isBufferingChanged, &PlaybackEngine::errorMessageChanged })
        connect(&m_player, signal, this, &MainWindowController::refresh);
    connect(&m_player, &PlaybackEngine::currentSentenceIndexChanged, &m_transcript,
        &TranscriptController::currentSentenceChanged);
    // The consent scope follows the account.
    for (const auto signal : { &AuthStore::isSignedInChanged, &AuthStore::credentialRevisionChanged })
        connect(&m_state.auth(), signal, &m_onboarding, &OnboardingController::refreshScope);
}

void MainWindowController::sessionsChanged()
{
    m_recent.setSessions(m_state.sessions());
    refresh();
}

void MainWindowController::refresh()
{
    m_displayed = displayedSession(m_state.selectedSessionID(), m_player.session(), m_state.sessions());
    m_starting = startingSession(m_state.startingSessionID(), m_state.sessions(), m_player.session());
    if (m_displayed)
        m_transcript.setSession(*m_displayed);
    else
        m_transcript.playerChanged();
    m_recent.statusChanged();
    Q_EMIT changed();
}

QVariantList MainWindowController::voices()
{
    QVariantList voices;
    for (const Voice &voice : AppConfig::voices()) {
        voices.append(QVariantMap { { QStringLiteral("id"), voice.id },
            { QStringLiteral("displayName"), voice.displayName },
            { QStringLiteral("provider"), voice.provider } });
    }
    return voices;
}

QString MainWindowController::displayedTitle() const
{
    return m_displayed ? m_displayed->title : QString();
}

QStringList MainWindowController::displayedNotices() const
{
    return m_displayed ? providerNotices(*m_displayed) : QStringList();
}

QStringList MainWindowController::startingNotices() const
{
    if (!m_starting || (m_displayed && m_displayed->id == m_starting->id))
        return {};
    return providerNotices(*m_starting);
}

const std::optional<ListeningSession> &MainWindowController::downloadTarget() const
{
    return m_displayed ? m_displayed : m_starting;
}

bool MainWindowController::downloadHasAudio() const
{
    const auto &target = downloadTarget();
    return target && m_state.hasDownloadableAudio(*target);
}

bool MainWindowController::startingIsPlayerReading() const
{
    return m_starting && loadedReadingID() == m_starting->id;
}

bool MainWindowController::startingPlaying() const
{
    return playing(m_starting);
}

bool MainWindowController::startingBusy() const
{
    return busy(m_starting);
}

bool MainWindowController::playerHoldsReading() const
{
    return m_player.session().has_value();
}

bool MainWindowController::playerReadingPlaying() const
{
    return playing(m_player.session());
}

bool MainWindowController::playerReadingBusy() const
{
    return busy(m_player.session());
}

bool MainWindowController::playing(const std::optional<ListeningSession> &reading) const
{
    return reading && m_state.isPlaying(reading->id);
}

bool MainWindowController::busy(const std::optional<ListeningSession> &reading) const
{
    return importActive()
        || (playing(reading) && (m_player.isBuffering() || m_state.startingSessionID() == reading->id));
}

bool MainWindowController::needsCloudRecovery() const
{
    return m_state.needsCloudRecovery();
}

bool MainWindowController::importActive() const
{
    return m_state.importActivity().isActive();
}

QString MainWindowController::importKind() const
{
    return m_state.importActivity().kindName();
}

std::optional<ListeningSession> MainWindowController::listed(const QString &id) const
{
    for (const ListeningSession &reading : m_state.sessions()) {
        if (reading.id == id)
            return reading;
    }
    return std::nullopt;
}

void MainWindowController::goHome()
{
    m_state.homePlayback().pending = false;
    m_state.setSelectedSessionIDText(QString());
}

void MainWindowController::openSession(const QString &id)
{
    m_state.homePlayback().pending = false;
    m_state.setSelectedSessionIDText(id);
}

void MainWindowController::togglePlayback(const QString &id)
{
    if (const auto reading = listed(id))
        m_state.togglePlayback(*reading);
}

void MainWindowController::toggleStartingPlayback()
{
    if (m_starting)
        m_state.togglePlayback(*m_starting);
}

void MainWindowController::togglePlayerPlayback()
{
    // A copy: toggling may replace the player's reading.
    if (const std::optional<ListeningSession> held = m_player.session())
        m_state.togglePlayback(*held);
}

void MainWindowController::download(const QString &id)
{
    if (const auto reading = listed(id))
        m_state.downloadMP3(*reading);
}

void MainWindowController::downloadShown()
{
    // A copy: the save dialog runs the event loop, which may refresh the target.
    if (const std::optional<ListeningSession> target = downloadTarget())
        m_state.downloadMP3(*target);
}

void MainWindowController::remove(const QString &id)
{
    if (const auto reading = listed(id))
        m_state.deleteReading(*reading);
}

void MainWindowController::onboardingDismissed()
{
    m_state.syncHomeSelection();
}

std::optional<QString> MainWindowController::loadedReadingID() const
{
    const auto &held = m_player.session();
    return held ? std::optional(held->id) : std::nullopt;
}

qint64 MainWindowController::currentSentenceIndex() const
{
    return m_player.currentSentenceIndex();
}

bool MainWindowController::isPlaying() const
{
    return m_player.isPlaying();
}

void MainWindowController::seek(qint64 sentenceIndex)
{
    m_player.seek(sentenceIndex);
}

void MainWindowController::play()
{
    m_player.play();
}

void MainWindowController::playReading(const ListeningSession &session, qint64 startSentenceIndex)
{
    m_state.playReading(session, startSentenceIndex, true);
}

void MainWindowController::openFile(const QUrl &url)
{
    m_state.openFile(url);
}

void MainWindowController::openLink(const QUrl &url)
{
    m_state.openLink(url);
}

void MainWindowController::startReading(const QString &text, const QString &sourceDescription)
{
    m_state.startReading(text, sourceDescription);
}

void MainWindowController::setStatusMessage(const QString &message)
{
    m_state.setStatusMessage(message);
}

QString MainWindowController::consentScopeKey() const
{
    return m_state.consentScopeKey();
}

bool MainWindowController::completeOnboarding(bool accepted, const QString &scope)
{
    return m_state.completeOnboarding(accepted, scope);
}

} // namespace oravel
