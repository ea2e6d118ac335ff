/*
 * Plays one reading slot by slot, as cloud audio on the output's player node or with the system
 * voice, and keeps its position. m_phase steers it: play, pause and the saving of progress choose
 * by the phase, and setPhase replaces it. The position is a start offset plus clock time
 * multiplied by the playing rate. skip and seek end in moveTo, which resets the transport, sets
 * index and offset, saves, and starts the slot again if the reading was playing. load comes first,
 * since without a session play, seek and persistProgress do nothing.
 */
#include "playback/PlaybackEngine.h"

#include "model/AppConfig.h"
#include "model/ListeningSessionRules.h"
#include "model/UnicodeText.h"
#include "platform/Overloaded.h"
#include "platform/audio/SpeedRange.h"
#include "playback/BackendClientPlayback.h"
#include "playback/FallbackSpeechEngine.h"
#include "playback/FastPathEligibility.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace oravel {

namespace {
// Used to estimate a slot's length while its sentence has no stored duration.
constexpr double kCharactersPerSecond = 16.0;

} // namespace

PlaybackEngine::PlaybackEngine(Services services, QObject *parent)
    : QObject(parent)
    , m_audio(std::move(services.audio))
    , m_store(std::move(services.store))
    , m_clock(std::move(services.clock))
    , m_timing(services.timing)
    , m_slotAudio(std::move(services.decode), std::move(services.openBlocks))
    , m_voice(AppConfig::defaultVoice())
{
    // services.clock has already been moved into m_clock by the initialiser list, so the member is
    // passed on here.
    m_fallbackEngine = std::make_unique<FallbackSpeechEngine>(
        std::move(services.synthesizer), m_clock, m_timing.systemVoiceStartup);
    m_audio->setTimePitchRate(1.0f);
    // The callbacks hold a QPointer, which turns null when the engine is destroyed, so a late one
    // does nothing.
    QPointer<PlaybackEngine> self(this);
    m_fallbackEngine->onSentenceStarted = [self](int index) {
        if (self)
            self->handleSystemVoiceStarted(index);
    };
    m_fallbackEngine->onSentenceFinished = [self](int index) {
        if (self)
            self->handleSystemVoiceFinished(index);
    };
    m_fallbackEngine->onSentenceCancelled = [self](int index) {
        if (self)
            self->handleSystemVoiceInterrupted(index);
    };
    // A failed sentence takes the same path as a cancelled one, handleSystemVoiceInterrupted.
    m_fallbackEngine->onSentenceFailed = m_fallbackEngine->onSentenceCancelled;
}

// Every task still running is cancelled so that it ends (and frees itself)
// instead of waiting for a reply nobody will read.
PlaybackEngine::~PlaybackEngine()
{
    for (auto *source : { &m_activePlaybackTask, &m_startupDeadline })
        if (*source)
            (*source)->cancel();
    // The destructor does not go through setPhase, so the wait of a gap has to be cancelled here.
    if (auto *gap = std::get_if<transport::SystemVoiceGap>(&m_phase))
        gap->wait.cancel();
    m_slotAudio.cancelFetches();
    m_enhance.cancel();
    m_audio->playerNode().stop();
    m_fallbackEngine->stop();
}

// MARK: published state

void PlaybackEngine::setPlaying(bool on)
{
    // The new value is in place before the signal goes out, and setting the same value again emits
    // nothing. The other setters of published state follow the same rule.
    if (std::exchange(m_isPlaying, on) != on)
        Q_EMIT isPlayingChanged();
}

// A system-voice gap left for any reason never ends the slot later.
void PlaybackEngine::setPhase(TransportPhase phase)
{
    // Buffering follows from the phase, so it is read before the exchange and compared with the
    // state after it.
    const bool wasBuffering = isBuffering();
    // The old phase is kept until the new one is in place, so whatever the cancelled wait sets off
    // already finds the new phase.
    TransportPhase previous = std::exchange(m_phase, std::move(phase));
    if (auto *gap = std::get_if<transport::SystemVoiceGap>(&previous))
        gap->wait.cancel();
    if (wasBuffering != isBuffering())
        Q_EMIT isBufferingChanged();
}

void PlaybackEngine::setCurrentSentenceIndex(qint64 index)
{
    if (std::exchange(m_currentSentenceIndex, index) != index)
        Q_EMIT currentSentenceIndexChanged();
}

void PlaybackEngine::setFallbackFlag(bool on)
{
    if (std::exchange(m_isFallbackActive, on) != on)
        Q_EMIT isFallbackActiveChanged();
}

void PlaybackEngine::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void PlaybackEngine::replaceSession(ListeningSession session)
{
    m_session = std::move(session);
    // The slot table follows the new session before the signal, so a listener that asks for slots
    // gets those of the session it is told about.
    m_slotTable.follow(*m_session);
    Q_EMIT sessionChanged();
}

// The store writes saves in the order they are made, so an older
// "session.json" never replaces a newer one.
void PlaybackEngine::saveSession(ListeningSession session)
{
    replaceSession(std::move(session));
    m_store->save(*m_session);
}

// MARK: reading queries

std::optional<PlaybackSlot> PlaybackEngine::slotContaining(qint64 index) const
{
    const auto position = m_slotTable.positionContaining(index);
    return position ? std::optional(slots().at(*position)) : std::nullopt;
}

std::optional<PlaybackSlot> PlaybackEngine::currentSlot() const
{
    return slotContaining(m_currentSentenceIndex);
}

// A slot's text, duration and audio file are looked up at its first sentence; the later sentences
// of the slot are not consulted.
std::optional<QString> PlaybackEngine::storedSpokenText(const PlaybackSlot &slot) const
{
    const qint64 index = firstIndexOf(slot);
    if (!m_session || index < 0 || index >= m_session->sentences.size())
        return std::nullopt;
    return m_session->sentences.at(index).spokenText;
}

std::optional<QString> PlaybackEngine::storedAudioPath(
    const QString &readingID, const QString &fileName) const
{
    const auto directory = m_store->sessionDirectory(readingID);
    if (!directory)
        return std::nullopt;
    return *directory + u'/' + fileName;
}

qint64 PlaybackEngine::firstIndexOf(const PlaybackSlot &slot)
{
    return slot.sentenceIndices.isEmpty() ? 0 : slot.sentenceIndices.first();
}

// In these phases the current slot is over but the index still points at it, so persistProgress
// saves the following slot instead.
bool PlaybackEngine::isBetweenSlots() const
{
    return isIn<transport::InSilence>() || isIn<transport::SlotEnded>() || isIn<transport::SystemVoiceGap>()
        || isIn<transport::SystemVoiceEnded>();
}

bool PlaybackEngine::isSilenceQueued() const
{
    // Only PlayingSlot and SlotEnded carry this flag; in the other phases, InSilence included, the
    // answer is false.
    if (const auto *playing = std::get_if<transport::PlayingSlot>(&m_phase))
        return playing->silenceQueued;
    const auto *ended = std::get_if<transport::SlotEnded>(&m_phase);
    return ended && ended->silenceQueued;
}

qint64 PlaybackEngine::firstSentenceOfFirstSlot() const
{
    const auto all = slots();
    return all.isEmpty() ? 0 : firstIndexOf(all.first());
}

void PlaybackEngine::startPlayingClock(double rate)
{
    // Time counts from now at the given rate, so a caller in the middle of a slot must first bank
    // the position reached in m_startOffsetSeconds, as pause and setSpeed do.
    m_sentenceStartedAt = m_clock->now();
    m_playingRate = rate;
}

bool PlaybackEngine::hasAudio(qint64 index) const
{
    const auto slot = slotContaining(index);
    if (!slot)
        return false;
    // Prefetched audio counts even when no file is recorded. Otherwise the recorded file must
    // still exist on disk, as the session can name one that is gone.
    if (m_slotAudio.hasPrefetched(slot->id))
        return true;
    const qint64 first = firstIndexOf(*slot);
    if (first < 0 || first >= m_session->sentences.size())
        return false;
    const auto &fileName = m_session->sentences.at(first).audioFileName;
    if (!fileName)
        return false;
    const auto path = storedAudioPath(m_session->id, *fileName);
    return path && QFile::exists(*path);
}

bool PlaybackEngine::isInCurrentSlot(qint64 index) const
{
    const auto slot = currentSlot();
    return slot && slot->sentenceIndices.contains(index);
}

double PlaybackEngine::clampedRate(double speed)
{
    return speed <= speedRange::slowest ? speedRange::slowest : std::min(speed, speedRange::fastest);
}

// The position advances at the rate actually playing (the clamped one), from
// the moment the slot (re)started or the speed last changed.
double PlaybackEngine::currentOffset() const
{
    // Pausing the system voice leaves m_sentenceStartedAt set, so while it is paused the banked
    // time is the position, not the clock.
    if (const auto *voice = std::get_if<transport::SystemVoice>(&m_phase); voice && !m_isPlaying)
        return voice->bankedElapsed;
    if (!m_sentenceStartedAt || !m_isPlaying)
        return m_startOffsetSeconds;
    const std::chrono::duration<double> elapsed = m_clock->now() - *m_sentenceStartedAt;
    // With a start offset of 2 s, 4 s on the clock and a rate of 1.5, the position is 4 * 1.5 + 2
    // = 8 s. It is then held at the slot's duration, so a late end does not run past it.
    const double value = elapsed.count() * m_playingRate + m_startOffsetSeconds;
    const auto slot = currentSlot();
    return slot ? std::min(estimatedDuration(*slot), value) : value;
}

double PlaybackEngine::estimatedDuration(const PlaybackSlot &slot) const
{
    const qint64 index = firstIndexOf(slot);
    if (m_session && index >= 0 && index < m_session->sentences.size())
        if (const auto duration = m_session->sentences.at(index).durationSeconds)
            return *duration;
    // Without a stored duration 80 characters count as 80 / 16 = 5 s. A slot of 8 characters would
    // give 0.5 s and is raised to the minimum of 1 s.
    return std::max(1.0, static_cast<double>(UnicodeText::characterCount(slot.text)) / kCharactersPerSecond);
}

std::optional<qsizetype> PlaybackEngine::currentSlotIndex() const
{
    const auto slot = currentSlot();
    return slot ? m_slotTable.positionOf(slot->id) : std::nullopt;
}

std::optional<PlaybackSlot> PlaybackEngine::slotAfterCurrent(const PlaybackSlot &slot) const
{
    const auto position = m_slotTable.positionOf(slot.id);
    if (!position || *position + 1 == slots().size())
        return std::nullopt;
    return slots().at(*position + 1);
}

// MARK: load and transport

void PlaybackEngine::load(const ListeningSession &reading, const Voice &voice, bool interpreterOn,
    std::shared_ptr<PlaybackBackend> client, bool startPlaying)
{
    // The old reading is stopped while its session, slot table and client are still in place.
    stop();
    // The session is set directly, not through replaceSession, so that sessionChanged goes out at
    // the end, when phase and position already belong to the new reading.
    m_session = reading;
    m_slotTable.follow(reading);
    m_voice = voice;
    m_interpreterOn = interpreterOn;
    m_client = std::move(client);
    m_slotAudio.forget();
    m_nativeOnlySlots.clear();
    m_nativeOnlyReading = false;
    // The revision rises with each load, so a value remembered from the previous client no longer
    // matches.
    m_clientEpoch = { m_clientEpoch.revision + 1, true };
    m_client->resetAcronyms(reading.expandedAcronyms.value_or(QStringList()));
    setFallbackFlag(false);
    m_configurationChangedDuringFallback = false;
    if (reading.isCompleted.value_or(false))
        setPhase(transport::Completed {});
    else
        setPhase(transport::Idle {});

    const auto [resumeIndex, resumeOffset] = resumePosition(reading);
    // A saved index past the end becomes the last sentence: 12 in a reading of 10 sentences gives
    // 9. An empty reading gives an upper limit of 0 instead of -1.
    const qint64 clamped = std::min<qint64>(resumeIndex, std::max<qint64>(reading.sentences.size() - 1, 0));
    const auto slot = slotContaining(clamped);
    setCurrentSentenceIndex(slot ? firstIndexOf(*slot) : clamped);
    // The saved offset holds only if the saved index starts a slot. Index 6 inside a slot that
    // starts at 5 becomes 5, and the slot begins at 0 s.
    m_startOffsetSeconds = m_currentSentenceIndex == clamped ? resumeOffset : 0;
    const auto startSlot = currentSlot();
    m_enhance.offerFastPath(startSlot ? std::optional(startSlot->id) : std::nullopt);
    Q_EMIT sessionChanged();

    if (startPlaying)
        play();
}

void PlaybackEngine::load(const ListeningSession &reading, const Voice &voice, bool interpreterOn,
    const BackendClient &client, bool startPlaying)
{
    load(reading, voice, interpreterOn, BackendClientPlayback::make(client), startPlaying);
}

void PlaybackEngine::play()
{
    if (!m_session)
        return;
    if (isIn<transport::Completed>())
        restartReading();
    // The handlers for SlotEnded, InSilence, SystemVoiceEnded and SystemVoice take the phase by
    // value, because the calls they make can replace m_phase while the visit is running.
    std::visit(
        Overloaded {
            [this](transport::SlotEnded ended) {
                // The slot ended while paused: its silence, queued but unheard, goes.
                if (ended.silenceQueued)
                    m_audio->playerNode().stop();
                setPlaying(true);
                advanceToNextSlot();
            },
            [this](transport::InSilence) {
                setPlaying(true);
                if (!m_audio->isRunning())
                    (void)m_audio->start();
                m_audio->playerNode().play();
            },
            [this](transport::SystemVoiceEnded) {
                setPlaying(true);
                advanceToNextSlot();
            },
            [this](const transport::SystemVoiceGap &) { setPlaying(true); },
            [this](transport::SystemVoice voice) {
                // Only an utterance that is paused, or was paused before it began, can be resumed;
                // otherwise the slot goes through the normal start.
                if (m_fallbackEngine->synthesizer().isPaused() || m_fallbackEngine->pausedBeforeStart())
                    resumeSystemVoice(voice);
                else
                    startOrResumeSlot();
            },
            [this](const auto &) { startOrResumeSlot(); },
        },
        m_phase);
}

void PlaybackEngine::restartReading()
{
    stop();
    // stop leaves the Completed phase alone, so it is replaced here; otherwise persistProgress
    // would save the reading as completed again.
    setPhase(transport::Idle {});
    setCurrentSentenceIndex(firstSentenceOfFirstSlot());
    m_startOffsetSeconds = 0;
    persistProgress();
}

// Cloud audio resumes where it was paused, is waited for again or starts;
// an output that cannot start leaves the whole reading to the system voice.
void PlaybackEngine::startOrResumeSlot()
{
    const auto slot = currentSlot();
    // When the system voice reads this slot, the audio output is not needed and is not started.
    const bool systemVoiceOnly = m_isFallbackActive && (!slot || readsWithSystemVoice(*slot));
    if (!systemVoiceOnly && !m_audio->isRunning() && !m_audio->start()) {
        setPlaying(true);
        fallBackToSystemVoice(true);
        return;
    }
    setPlaying(true);
    if (auto *playing = std::get_if<transport::PlayingSlot>(&m_phase); playing && playing->paused) {
        playing->paused = false;
        startPlayingClock(clampedRate(m_speed));
        m_audio->playerNode().play();
    } else if (isBuffering()) {
        // pause cancelled the startup deadline but left the phase at Buffering, so the wait goes
        // on with a new deadline.
        armStartupDeadline();
    } else {
        startCurrentSlot();
    }
}

void PlaybackEngine::resumeSystemVoice(const transport::SystemVoice &voice)
{
    setPlaying(true);
    // The start is set back so that the clock gives the banked position again: 6 s banked at a
    // speech rate of 1.5 means a start 4 s ago, and 4 * 1.5 is 6.
    const double elapsed = voice.bankedElapsed / voice.speechRate;
    m_sentenceStartedAt = m_clock->now()
        - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(elapsed));
    m_playingRate = voice.speechRate;
    m_fallbackEngine->resume();
}

void PlaybackEngine::pause()
{
    if (m_startupDeadline)
        m_startupDeadline->cancel();
    std::visit(Overloaded {
                   [this](transport::SystemVoice &voice) {
                       // The position is banked before setPlaying(false) below, because
                       // currentOffset reads the clock only while the reading plays. A second
                       // pause gets the banked value back unchanged.
                       voice.bankedElapsed = currentOffset();
                       m_fallbackEngine->pause();
                   },
                   [this](transport::PlayingSlot &playing) {
                       if (!m_sentenceStartedAt)
                           return;
                       // The order matters: the offset is worked out from m_sentenceStartedAt,
                       // which is cleared only afterwards. The cleared value also makes a second
                       // pause return early, with the offset intact.
                       m_startOffsetSeconds = currentOffset();
                       m_sentenceStartedAt.reset();
                       playing.paused = true;
                       m_audio->playerNode().pause();
                   },
                   [](transport::Idle) {},
                   [](transport::Buffering) {},
                   [](transport::Completed) {},
                   // Between slots: the silence, or nothing, waits on the output.
                   [this](const auto &) { m_audio->playerNode().pause(); },
               },
        m_phase);
    setPlaying(false);
    persistProgress();
}

void PlaybackEngine::resume()
{
    // Does nothing while the reading already plays, so a repeated call cannot start the slot
    // again.
    if (m_session && !m_isPlaying)
        play();
}

void PlaybackEngine::stop()
{
    cancelStartOfSlot();
    m_slotAudio.forget();
    m_nativeOnlySlots.clear();
    // The generation changes before the node and the system voice are stopped, so whatever their
    // stopping sets off meets a new number.
    ++m_generation;
    setPlaying(false);
    endPhase();
    m_sentenceStartedAt.reset();
    m_audio->playerNode().stop();
    m_fallbackEngine->stop();
    dropStagedSlot();
    m_slotAudio.cancelFetches();
    cancelInterpretation();
}

void PlaybackEngine::cancelStartOfSlot()
{
    if (m_startupDeadline)
        m_startupDeadline->cancel();
    if (m_activePlaybackTask)
        m_activePlaybackTask->cancel();
}

void PlaybackEngine::endPhase()
{
    // A finished reading stays Completed through stop, so that play knows it has to begin again
    // from the first slot.
    if (!isIn<transport::Completed>())
        setPhase(transport::Idle {});
}

void PlaybackEngine::endBuffering()
{
    if (isBuffering())
        setPhase(transport::Idle {});
}

void PlaybackEngine::transportReset()
{
    // Unlike stop, this leaves m_isPlaying and the running fetches alone; moveTo relies on the
    // flag to decide whether to start the new slot.
    ++m_generation;
    setPhase(transport::Idle {});
    m_sentenceStartedAt.reset();
    m_audio->playerNode().stop();
    m_fallbackEngine->stop();
    dropStagedSlot();
}

void PlaybackEngine::moveTo(qint64 index, double offset)
{
    transportReset();
    setCurrentSentenceIndex(index);
    m_startOffsetSeconds = offset;
    // The position is saved before the slot starts, while the phase is Idle and currentOffset
    // returns just the new start offset.
    persistProgress();
    if (m_isPlaying)
        startCurrentSlot();
}

void PlaybackEngine::skip(double seconds)
{
    const auto all = slots();
    const auto current = currentSlotIndex();
    if (!current)
        return;
    qsizetype i = *current;
    double target = currentOffset() + seconds;
    // Going back adds the length of each earlier slot: 3 s into a slot, a skip of -5 gives -2, and
    // with 10 s in the previous slot the target is 8 s there. At the first slot a target still
    // negative becomes 0.
    while (target < 0 && i > 0) {
        --i;
        target += estimatedDuration(all.at(i));
    }
    // Going forward takes off each slot's length: 7 s into a slot of 10 s, a skip of 15 gives 22,
    // then 12 in the next slot; if that lasts 8 s, the target is 4 s in the one after.
    while (i < all.size() - 1 && estimatedDuration(all.at(i)) < target) {
        target -= estimatedDuration(all.at(i));
        ++i;
    }
    moveTo(firstIndexOf(all.at(i)), target >= 0 ? target : 0);
}

void PlaybackEngine::seek(qint64 index)
{
    if (!m_session || index < 0 || index >= m_session->sentences.size())
        return;
    const auto slot = slotContaining(index);
    // A sentence inside a slot leads to the slot's first sentence, since playback starts at whole
    // slots.
    moveTo(slot ? firstIndexOf(*slot) : index, 0);
}

void PlaybackEngine::nextSlot()
{
    const auto current = currentSlotIndex();
    const auto all = slots();
    if (current && *current + 1 < all.size())
        seek(firstIndexOf(all.at(*current + 1)));
}

void PlaybackEngine::previousSlot()
{
    const auto current = currentSlotIndex();
    // With no slot before the current one, the reading goes back to its start.
    if (!current || *current < 1)
        seek(0);
    else
        seek(firstIndexOf(slots().at(*current - 1)));
}

// A change in the middle of cloud audio re-bases the start so that the
// position continues from where it is instead of jumping. The system voice
// keeps the speed it started the utterance with.
void PlaybackEngine::setSpeed(double speed)
{
    if (m_isPlaying && m_sentenceStartedAt && !isIn<transport::SystemVoice>()) {
        m_startOffsetSeconds = currentOffset();
        startPlayingClock(clampedRate(speed));
    }
    // The output and the position clock both use the clamped rate, while m_speed keeps the value
    // asked for.
    m_audio->setTimePitchRate(static_cast<float>(clampedRate(speed)));
    if (std::exchange(m_speed, speed) != speed)
        Q_EMIT speedChanged();
}

void PlaybackEngine::configure(const Voice &voice, bool interpreterOn)
{
    if (voice == m_voice && interpreterOn == m_interpreterOn)
        return;
    m_voice = voice;
    m_interpreterOn = interpreterOn;
    m_slotAudio.forget();
    cancelInterpretation();
    // Audio asked for or staged with the old settings is not heard or stored.
    m_slotAudio.cancelFetches();
    // This has to be read first, as dropStagedSlot discards the staged slot it asks about.
    const bool stagedOnNode = m_staged && m_staged->scheduledFormat;
    dropStagedSlot();
    if (m_isFallbackActive) {
        // While the fallback is active the stored audio is left as it is; setFallbackActive(false)
        // sees this flag and discards the upcoming audio then.
        m_configurationChangedDuringFallback = true;
        return;
    }
    discardUpcomingAudio();
    if (stagedOnNode) {
        // The next slot already waits behind the silence being heard: the
        // silence ends here and the slot is asked for again.
        m_audio->playerNode().stop();
        // The node was stopped by hand, so the end of the silence is reported here with the
        // current generation.
        silenceFinished(m_generation);
        return;
    }
    prefetchNextSlot();
}

void PlaybackEngine::setFallbackActive(bool on)
{
    if (on == m_isFallbackActive)
        return;
    setFallbackFlag(on);
    if (!on) {
        // The flag is cleared as it is read, so one change of settings discards the upcoming audio
        // once.
        if (std::exchange(m_configurationChangedDuringFallback, false))
            discardUpcomingAudio();
    } else {
        m_slotAudio.cancelFetches();
        cancelInterpretation();
    }
}

void PlaybackEngine::invalidateClientBinding()
{
    cancelStartOfSlot();
    m_slotAudio.forget();
    // The epoch is marked as having no valid client until rebind sets it again. A rebind therefore
    // raises the revision twice, from 5 to 7 for example, and a value kept from before or in
    // between does not match.
    m_clientEpoch = { m_clientEpoch.revision + 1, false };
    endBuffering();
    cancelInterpretation();
    m_slotAudio.cancelFetches();
}

// The node reports playing only while audio is queued, so a rebind while a
// later slot buffers (nothing queued) starts that slot again.
void PlaybackEngine::rebind(std::shared_ptr<PlaybackBackend> client)
{
    invalidateClientBinding();
    m_client = std::move(client);
    m_clientEpoch = { m_clientEpoch.revision + 1, true };
    // The acronyms already expanded in this reading are handed to the new client, because
    // persistProgress later saves the client's list over the session's.
    m_client->resetAcronyms(m_session ? m_session->expandedAcronyms.value_or(QStringList()) : QStringList());
    if (m_isPlaying && !m_audio->playerNode().isPlaying() && !isIn<transport::SystemVoice>()
        && !isBetweenSlots())
        startCurrentSlot();
}

void PlaybackEngine::rebind(const BackendClient &client)
{
    rebind(BackendClientPlayback::make(client));
}

void PlaybackEngine::persistProgress()
{
    if (!m_session)
        return;
    ListeningSession copy = *m_session;
    const bool completed = isIn<transport::Completed>();
    copy.isCompleted = completed;
    const auto slot = currentSlot();
    // Between slots the next one is saved: if the slot of sentences 3 and 4 has ended, the reading
    // resumes at 5 with offset 0. After the last slot nothing follows, so the current index is
    // kept.
    const auto following = slot ? slotAfterCurrent(*slot) : std::nullopt;
    if (completed) {
        // A completed reading is saved with its first slot as the place to resume, so opening it
        // again starts at the beginning.
        copy.resumeSentenceIndex = firstSentenceOfFirstSlot();
        copy.resumeOffsetSeconds = 0;
    } else if (isBetweenSlots() && following) {
        copy.resumeSentenceIndex = firstIndexOf(*following);
        copy.resumeOffsetSeconds = 0;
    } else {
        copy.resumeSentenceIndex = m_currentSentenceIndex;
        // The system voice always starts a slot from its beginning, and its
        // time says nothing about where the slot's cloud audio stands.
        copy.resumeOffsetSeconds = isIn<transport::SystemVoice>() ? 0 : currentOffset();
    }
    if (m_client)
        copy.expandedAcronyms = m_client->expandedAcronyms();
    copy.lastPlayedAt = QDateTime::currentDateTimeUtc();
    saveSession(std::move(copy));
}

std::optional<bool> PlaybackEngine::applyImageDescription(
    const QString &readingID, const QString &slotID, const QString &description, bool generated)
{
    // There are three answers: none when another reading or no reading is loaded, false when the
    // description comes too late or the slot has no sole image sentence, and true once it is
    // saved.
    if (!m_session || m_session->id != readingID)
        return std::nullopt;
    const auto found = soleImageSentence(*m_session, slotID);
    if (!found || m_session->sentences.at(*found).audioFileName || m_slotAudio.isFetching(*found))
        return false;
    // The current sentence may still change only if nothing of it has been played, asked for or
    // skipped into; sentences after it are open, those before it are not.
    const bool untouched = !m_isPlaying && !isBuffering() && !isIn<transport::SystemVoice>()
        && !isBetweenSlots() && !m_sentenceStartedAt && m_startOffsetSeconds == 0;
    if (!(m_currentSentenceIndex < *found || (*found == m_currentSentenceIndex && untouched)))
        return false;
    // Enhance work on the old text is superseded before the text is replaced.
    m_enhance.supersede(slotID);

    ListeningSession copy = *m_session;
    replaceImageText(copy, *found, slotID, description, generated);
    saveSession(std::move(copy));
    return true;
}

void PlaybackEngine::discardUpcomingAudio()
{
    if (!m_session)
        return;
    ListeningSession copy = *m_session;
    // The current sentence keeps its audio. Later sentences of the same slot are cleared too,
    // which does not touch the slot's audio, since that is recorded at its first sentence.
    for (qsizetype i = m_currentSentenceIndex + 1; i < copy.sentences.size(); ++i) {
        Sentence &sentence = copy.sentences[i];
        sentence.spokenText.reset();
        sentence.audioFileName.reset();
        sentence.durationSeconds.reset();
        sentence.voiceProvenance.reset();
    }
    saveSession(std::move(copy));
}

void PlaybackEngine::cancelInterpretation()
{
    m_enhance.cancel();
}

bool PlaybackEngine::isFastPathEligible(const PlaybackSlot &slot)
{
    return FastPathEligibility::isFastPathEligible(slot);
}

} // namespace oravel
