// The road from a prepared reading to the player: beginning cloud processing,
// starting playback, and reset, selection, deletion and voice choice.
#include "app/AppState.h"
#include "app/GuardedReadingStore.h"
#include "app/ReadingExport.h"
#include "app/SettingsKeys.h"
#include "model/AppConfig.h"
#include "model/ListeningSessionRules.h"
#include "model/LocalStore.h"
#include "platform/async/CancellableSleep.h"
#include "platform/settings/SettingsStore.h"

#include <QPointer>

namespace oravel {

namespace {

qsizetype indexOfReading(const QList<ListeningSession> &sessions, const QString &id)
{
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (sessions.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

QCoro::Task<> AppState::nextMainThreadTurn()
{
    co_await sleepFor(std::chrono::milliseconds(0));
}

void AppState::beginCloudProcessing(const ListeningSession &reading, QUuid request, const ImageSlots &images)
{
    if (m_readingRequest != request)
        return;
    setStatusMessage(std::nullopt);
    const ReadingStamp stamp = stampFor(request);
    m_images->setOpenSlots(images);
    if (indexOfReading(m_sessions, reading.id) < 0) {
        QList<ListeningSession> sessions = m_sessions;
        sessions.prepend(reading);
        setSessions(std::move(sessions));
    }
    m_readingStore->save(reading);
    refreshPolicy();
    if (storedCloudProcessingPolicy() == CloudProcessingPolicy::unselected) {
        m_held.cloud = { reading, images };
        finishImport(request);
        if (!m_showOnboarding)
            setShowCloudProcessingConsent(true);
        return;
    }

    const auto startSlot = slotContaining(reading, reading.resumeSentenceIndex);
    std::optional<QString> startImageID;
    if (startSlot && startSlot->kind == SlotKind::imageAlt)
        startImageID = startSlot->id;
    ImageSlots startImages;
    for (const auto &image : images) {
        if (startImageID && image.id == *startImageID)
            startImages.append(image);
    }
    if (startImages.isEmpty()) {
        startPlayback(reading, stamp, { .preferStoredCopy = !images.isEmpty(), .newReading = true });
        m_images->resolve(reading.id, images, {});
        return;
    }
    ImportActivity activity = m_importActivity;
    activity.update(ImportActivity::Kind::image, request);
    setImportActivity(activity);
    setStartingSessionID(reading.id);
    QPointer<AppState> self(this);
    m_images->resolve(reading.id, startImages, [self, stamp, id = reading.id, images, start = *startImageID] {
        if (self)
            self->continueAfterStartImage(stamp, id, images, start);
    });
}

void AppState::continueAfterStartImage(
    const ReadingStamp &stamp, const QString &readingID, ImageSlots images, const QString &startImageID)
{
    if (m_readingRequest != stamp.request)
        return;
    setStartingSessionID(std::nullopt);
    if (m_epoch.generation != stamp.generation) {
        finishImport(stamp.request);
        return;
    }
    const auto stored = storedReading(readingID);
    if (!stored) {
        finishImport(stamp.request);
        return;
    }
    startPlayback(*stored, stamp, { .preferStoredCopy = true, .newReading = true });
    images.removeIf(
        [&startImageID](const ImagePipeline::ImageSlot &image) { return image.id == startImageID; });
    m_images->resolve(readingID, images, {});
}

void AppState::startPlayback(const ListeningSession &reading, const ReadingStamp &stamp, PlaybackStart how)
{
    const QUuid request = stamp.request;
    if (m_readingRequest != request)
        return;
    if (how.newReading && stamp.voiceRevision == m_manualVoiceRevision
        && !adoptNewReadingVoice(reading, request))
        return;

    refreshPolicy();
    if (storedCloudProcessingPolicy() == CloudProcessingPolicy::unselected
        && !ReadingExport::hasDownloadableAudio(reading)) {
        m_held.cloud.reading = reading;
        finishImport(request);
        if (!m_showOnboarding)
            setShowCloudProcessingConsent(true);
        return;
    }
    if (m_serviceContinuityActive) {
        loadWithSystemVoice(reading, request);
        return;
    }
    if (m_fallbackActive)
        leaveFallbackAfterGate();
    setStartingSessionID(reading.id);
    runOrdinaryStart(request, how, reading);
}

// False when the reading waits for a sign-in because its voice needs one.
bool AppState::adoptNewReadingVoice(const ListeningSession &reading, QUuid request)
{
    const NewReadingVoicePreferences preferences = m_newReadingVoicePreferences;
    const Voice lastVoice
        = AppConfig::voice(m_environment.settings.string(settingsKey::voiceID).value_or(m_voice.id));
    const Voice target = preferences.mode == NewReadingVoiceMode::defaultVoice
        ? AppConfig::voice(preferences.defaultVoiceID)
        : lastVoice;
    if (!m_auth->isSignedIn() && isStudioVoice(target)) {
        m_held.voice = HeldReading::WaitingVoice { target,
            HeldReading::WaitingVoice::NewReading { request, reading.id } };
        m_held.gate.reading = reading;
        finishImport(request);
        handleGateRequired(BackendError::of(BackendError::Kind::studioVoiceRequiresAccount));
        return false;
    }
    adoptVoiceForCurrentReading(target, false);
    return true;
}

QCoro::Task<> AppState::runOrdinaryStart(QUuid request, PlaybackStart how, ListeningSession reading)
{
    QPointer<AppState> self(this);
    co_await nextMainThreadTurn();
    if (!self)
        co_return;
    if (m_readingRequest != request) {
        finishImport(request);
        co_return;
    }
    auto client = co_await makeBackendClient();
    if (!self)
        co_return;
    if (m_readingRequest != request) {
        finishImport(request);
        co_return;
    }
    setStartingSessionID(std::nullopt);
    const ListeningSession toLoad = chooseReadingToLoad(how.preferStoredCopy, reading);
    if (client) {
        m_epoch.playbackGeneration = m_epoch.generation;
        loadIntoPlayer(toLoad, m_environment.playbackClient(std::move(*client)));
    } else {
        routeStartError(client.error(), toLoad);
    }
    finishImport(request);
}

ListeningSession AppState::chooseReadingToLoad(bool preferStoredCopy, const ListeningSession &reading) const
{
    if (!preferStoredCopy)
        return reading;
    return storedReading(reading.id).value_or(reading);
}

void AppState::loadIntoPlayer(const ListeningSession &reading, std::shared_ptr<PlaybackBackend> client)
{
    const Voice voice = m_voice;
    const bool interpreterOn = m_interpreterOn;
    m_player->load(reading, voice, interpreterOn, std::move(client), true);
}

void AppState::loadWithSystemVoice(const ListeningSession &reading, QUuid request)
{
    finishImport(request);
    setFallbackActive(true);
    setFallbackBannerDismissed(m_serviceContinuityActive);
    m_epoch.playbackGeneration = m_epoch.generation;
    // The load clears the player's fallback flag; it is set again before playing.
    m_player->load(reading, m_voice, m_interpreterOn, m_environment.playbackClient(BackendClient()), false);
    m_player->setFallbackActive(true);
    m_player->play();
}

bool AppState::isPlaying(const QString &readingID) const
{
    if (m_startingSessionID == readingID)
        return true;
    const auto &held = m_player->session();
    return held && held->id == readingID && m_player->isPlaying();
}

void AppState::togglePlayback(const ListeningSession &reading)
{
    if (m_startingSessionID == reading.id) {
        resetForNewReading();
        return;
    }
    const auto &held = m_player->session();
    if (!held || held->id != reading.id || !m_player->isPlaying()) {
        playReading(reading, std::nullopt, false);
        return;
    }
    if (m_player->isFallbackActive() && !m_player->hasAudio(m_player->currentSentenceIndex())) {
        m_player->pause();
        m_pausedFallbackReadingID = reading.id;
        storePlayerSession();
        return;
    }
    resetForNewReading();
}

void AppState::storePlayerSession()
{
    const auto &held = m_player->session();
    if (!held)
        return;
    const qsizetype index = indexOfReading(m_sessions, held->id);
    if (index < 0)
        return;
    QList<ListeningSession> sessions = m_sessions;
    sessions[index] = *held;
    setSessions(std::move(sessions));
}

QUuid AppState::resetForNewReading()
{
    if (m_serviceContinuityActive)
        leaveFallbackAfterGate();
    m_homePlayback.pending = false;
    m_readingRequest = QUuid::createUuid();
    m_held.clearForNewReading();
    m_images->setOpenSlots({});
    setImportActivity(ImportActivity {});
    setStatusMessage(std::nullopt);
    m_player->clearErrorMessage();
    m_pausedFallbackReadingID.reset();
    setStartingSessionID(std::nullopt);
    if (m_player->isPlaying() || m_player->isBuffering()) {
        m_player->persistProgress();
        m_player->stop();
    }
    storePlayerSession();
    return m_readingRequest;
}

void AppState::playReading(const ListeningSession &reading, std::optional<qint64> sentenceIndex, bool select)
{
    if (select)
        setSelectedSessionIDText(reading.id);
    const auto &held = m_player->session();
    const bool playerHoldsIt = held && held->id == reading.id;
    if (!sentenceIndex) {
        if (isPlaying(reading.id))
            return;
        if (m_pausedFallbackReadingID == reading.id && playerHoldsIt) {
            m_pausedFallbackReadingID.reset();
            m_player->play();
            return;
        }
    }
    restartReading(reading, sentenceIndex);
}

void AppState::restartReading(const ListeningSession &reading, std::optional<qint64> sentenceIndex)
{
    const QUuid request = resetForNewReading();
    const qsizetype listed = indexOfReading(m_sessions, reading.id);
    ListeningSession copy = listed >= 0 ? m_sessions.at(listed) : reading;
    if (m_player->session() && m_player->session()->id == reading.id)
        copy = *m_player->session();
    if (sentenceIndex && *sentenceIndex >= 0 && *sentenceIndex < copy.sentences.size()) {
        copy.isCompleted = false;
        copy.resumeSentenceIndex = *sentenceIndex;
        copy.resumeOffsetSeconds = 0;
    }
    startPlayback(copy, stampFor(request), {});
}

void AppState::deleteReading(const ListeningSession &reading)
{
    if (m_startingSessionID == reading.id || m_held.gateHolds(reading.id))
        resetForNewReading();
    // Holds that a later "Agree and continue" or retry would play.
    if (m_held.cloudHolds(reading.id))
        m_held.cloud = {};
    if (m_pausedFallbackReadingID == reading.id)
        m_pausedFallbackReadingID.reset();
    if (m_player->session() && m_player->session()->id == reading.id) {
        m_player->persistProgress();
        m_player->stop();
    }
    m_readingStore->remove(reading.id);
    reloadSessions();
}

bool AppState::hasDownloadableAudio(const ListeningSession &reading) const
{
    return ReadingExport::hasDownloadableAudio(ReadingExport::examined(reading, m_player->session()));
}

void AppState::downloadMP3(const ListeningSession &reading)
{
    const ReadingExport exporter(m_environment.store, *m_environment.savePanel);
    const auto outcome = exporter.save(ReadingExport::examined(reading, m_player->session()));
    if (!outcome)
        setStatusMessage(outcome.error().errorDescription());
}

void AppState::chooseVoice(const Voice &voice)
{
    const bool continuityWasActive = m_serviceContinuityActive;
    ++m_manualVoiceRevision;
    // The newest pick is the one that counts: an earlier studio voice no
    // longer waits for the sign-in.
    m_held.voice.reset();
    if (!m_auth->isSignedIn() && isStudioVoice(voice)) {
        m_held.voice = HeldReading::WaitingVoice { voice, std::nullopt };
        setShowAccountGate(true);
        return;
    }
    setVoice(voice);
    if (continuityWasActive)
        retryCloudProcessing();
}

void AppState::chooseVoiceID(const QString &voiceID)
{
    chooseVoice(AppConfig::voice(voiceID));
}

std::optional<ListeningSession> AppState::storedReading(const QString &id) const
{
    const QList<ListeningSession> stored = m_environment.store.loadAll();
    const qsizetype index = indexOfReading(stored, id);
    if (index < 0)
        return std::nullopt;
    return stored.at(index);
}

} // namespace oravel
