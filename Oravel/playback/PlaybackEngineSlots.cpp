// Slot start, startup deadline and outcome; slot end, silences and the gate stop.
#include "model/ListeningSessionRules.h"
#include "model/SpokenFormNormalizer.h"
#include "model/TableDetection.h"
#include "platform/Logging.h"
#include "platform/async/MainThreadHop.h"
#include "platform/audio/AudioStream.h"
#include "playback/FallbackSpeechEngine.h"
#include "playback/PlaybackEngine.h"

#include <QTimer>
#include <cmath>

namespace oravel {

namespace {
constexpr int kSystemVoiceGapShorteningMs = 80;
// A slot that keeps ending in a cancellation while current is started again
// at most this often within the window; then its failure is shown.
constexpr int kRestartsPerWindow = 3;
constexpr auto kRestartWindow = std::chrono::seconds(1);
} // namespace

// MARK: slot start and outcome

bool PlaybackEngine::readsWithSystemVoice(const PlaybackSlot &slot) const
{
    return m_isFallbackActive
        && (m_nativeOnlyReading || m_nativeOnlySlots.contains(slot.id) || !hasAudio(firstIndexOf(slot)));
}

void PlaybackEngine::startCurrentSlot()
{
    const auto slot = currentSlot();
    if (m_isFallbackActive && (!slot || readsWithSystemVoice(*slot))) {
        dropStagedSlot();
        speakWithSystemVoice();
        return;
    }
    if (!m_session || !slot)
        return;
    if (startStagedSlot(*slot))
        return;
    m_startingStream.reset();
    setPhase(transport::Buffering {});
    armStartupDeadline();
    // A task this replaces is let go, not cancelled: the new generation or
    // binding makes its outcome void.
    m_activePlaybackTask.emplace();
    runPlaybackTask(*slot, m_generation, m_clientEpoch.revision, m_activePlaybackTask->token());
}

QCoro::Task<> PlaybackEngine::runPlaybackTask(
    PlaybackSlot slot, qint64 generation, qint64 revision, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    auto result = co_await buffer(slot, false, token);
    if (!self)
        co_return;
    if (result)
        handleSlotBuffer(std::move(*result), generation, revision);
    else
        handleSlotFailure(result.error(), generation, revision);
}

bool PlaybackEngine::isStillCurrent(qint64 generation, qint64 revision) const
{
    return generation == m_generation && m_clientEpoch.isReady && revision == m_clientEpoch.revision;
}

bool PlaybackEngine::acceptSlotAudio(qint64 generation, qint64 revision)
{
    if (!isStillCurrent(generation, revision))
        return false;
    if (m_startupDeadline)
        m_startupDeadline->cancel();
    endBuffering();
    return m_isPlaying;
}

void PlaybackEngine::handleSlotBuffer(PlayableAudio audio, qint64 generation, qint64 revision)
{
    if (auto *decoder = std::get_if<std::shared_ptr<PlaybackAudioFormat::BlockDecoder>>(&audio.source)) {
        // Buffering and the deadline go on until the stream has a frame.
        if (isStillCurrent(generation, revision))
            startStream(std::move(*decoder), generation, revision);
        return;
    }
    if (!acceptSlotAudio(generation, revision))
        return;
    AudioBuffer buffer = std::get<AudioBuffer>(std::move(audio.source));
    if (buffer.frameLength() == 0 || !(buffer.sampleRate > 0)) {
        fallBackToSystemVoice(false);
        return;
    }
    if (m_startOffsetSeconds >= buffer.duration()) {
        slotBufferFinished(generation);
        return;
    }
    m_lastBufferFormat = buffer.format();
    QPointer<PlaybackEngine> self(this);
    m_audio->playerNode().scheduleBuffer(
        trimmedBuffer(std::move(buffer), m_startOffsetSeconds), [self, generation] {
            if (self)
                self->slotBufferFinished(generation);
        });
    playScheduledSlot(generation);
}

void PlaybackEngine::playScheduledSlot(qint64 generation)
{
    startPlayingClock(clampedRate(m_speed));
    setPhase(transport::PlayingSlot { .silenceQueued = queueSilenceAhead(generation) });
    m_audio->playerNode().play();
    prefetchNextSlot();
    stageNextSlot();
}

// The stream starts at the start offset, where the slot's whole audio would
// have been cut.
void PlaybackEngine::startStream(
    std::shared_ptr<PlaybackAudioFormat::BlockDecoder> decoder, qint64 generation, qint64 revision)
{
    const double rate = PlaybackAudioFormat::canonical().sampleRate;
    const auto skip = m_startOffsetSeconds > 0 ? static_cast<std::size_t>(m_startOffsetSeconds * rate) : 0;
    const quint64 serial = ++m_streamSerial;
    const MainThreadHop<PlaybackEngine> hop(this);
    m_startingStream = StartingStream { serial,
        std::make_shared<AudioStream>(std::move(decoder), skip,
            [hop, serial] { hop.post([serial](PlaybackEngine *engine) { engine->streamReady(serial); }); }),
        generation, revision };
}

void PlaybackEngine::streamReady(quint64 serial)
{
    if (!m_startingStream || m_startingStream->serial != serial)
        return;
    StartingStream starting = std::move(*m_startingStream);
    m_startingStream.reset();
    if (acceptSlotAudio(starting.generation, starting.revision))
        playStream(std::move(starting.stream), starting.generation, starting.revision);
}

void PlaybackEngine::playStream(std::shared_ptr<AudioStream> stream, qint64 generation, qint64 revision)
{
    if (stream->hasEnded() && stream->framesDecoded() == 0) {
        // Nothing from the start offset on: a fault, or an offset past the end.
        if (stream->failure())
            handleSlotFailure(PlaybackContinuity::AudioFailure::decoding, generation, revision);
        else
            slotBufferFinished(generation);
        return;
    }
    m_lastBufferFormat = PlaybackAudioFormat::canonical();
    auto completion = streamCompletion(stream, generation, revision);
    m_audio->playerNode().scheduleStream(std::move(stream), std::move(completion));
    playScheduledSlot(generation);
}

// A fault found while the stream played ends the slot as a failure to decode it.
AudioPlayerNode::Completion PlaybackEngine::streamCompletion(
    std::shared_ptr<AudioStream> stream, qint64 generation, qint64 revision)
{
    QPointer<PlaybackEngine> self(this);
    return [self, stream = std::move(stream), generation, revision] {
        if (!self)
            return;
        if (stream->failure())
            self->handleSlotFailure(PlaybackContinuity::AudioFailure::decoding, generation, revision);
        else
            self->slotBufferFinished(generation);
    };
}

void PlaybackEngine::handleSlotFailure(const PlaybackFailure &failure, qint64 generation, qint64 revision)
{
    const bool current = isStillCurrent(generation, revision);
    if (isCancellation(failure)) {
        if (current && m_isPlaying)
            restartAfterCancellation(failure, generation, revision);
        return;
    }
    if (!current)
        return;
    if (m_startupDeadline)
        m_startupDeadline->cancel();
    if (const auto slot = currentSlot(); slot && !m_slotAudio.hasFailed(slot->id))
        qCInfo(lcPlayback).noquote() << "Slot" << slot->id << "has no audio:" << logDescription(failure);
    if (const auto *backend = std::get_if<BackendError>(&failure);
        backend && PlaybackContinuity::isGate(*backend)) {
        stopForGate(*backend);
        return;
    }
    if (PlaybackContinuity::shouldContinueWithSystemVoice(failure)) {
        if (m_isPlaying) {
            fallBackToSystemVoice(false);
            return;
        }
        // Paused while buffering: the system voice takes the slot when play
        // resumes; an audio failure is never shown.
        endBuffering();
        if (const auto slot = currentSlot())
            m_slotAudio.rememberFirstFailure(slot->id, failure);
        return;
    }
    stopWithError(failure);
}

// The slot starts again from a fresh event, never from inside the failure
// (a backend may answer a stale request at once). A slot that keeps being
// cancelled is not started for ever: its failure is then shown.
void PlaybackEngine::restartAfterCancellation(
    const PlaybackFailure &failure, qint64 generation, qint64 revision)
{
    const auto slot = currentSlot();
    if (!slot)
        return;
    const auto now = m_clock->now();
    if (m_restartedSlotID != slot->id) {
        m_restartedSlotID = slot->id;
        m_slotRestarts.clear();
    }
    m_slotRestarts.removeIf([now](PlaybackClock::TimePoint at) { return now - at >= kRestartWindow; });
    if (m_slotRestarts.size() >= kRestartsPerWindow) {
        m_slotRestarts.clear();
        if (m_startupDeadline)
            m_startupDeadline->cancel();
        qCInfo(lcPlayback).noquote() << "Slot" << slot->id
                                     << "keeps being cancelled; it is not started again";
        stopWithError(failure);
        return;
    }
    m_slotRestarts.append(now);
    QTimer::singleShot(0, this, [this, generation, revision, slotID = slot->id] {
        const auto current = currentSlot();
        if (isStillCurrent(generation, revision) && m_isPlaying && current && current->id == slotID)
            startCurrentSlot();
    });
}

void PlaybackEngine::stopWithError(const PlaybackFailure &failure)
{
    endBuffering();
    setPlaying(false);
    m_sentenceStartedAt.reset();
    persistProgress();
    setErrorMessage(userSentence(failure));
    qCWarning(lcPlayback) << "Playback stopped:" << *m_errorMessage;
}

void PlaybackEngine::armStartupDeadline()
{
    const auto slot = currentSlot();
    if (!m_session || !slot)
        return;
    if (m_startupDeadline)
        m_startupDeadline->cancel();
    m_startupDeadline.emplace();
    runStartupDeadline(slot->id, m_generation, m_clientEpoch.revision, m_startupDeadline->token());
}

QCoro::Task<> PlaybackEngine::runStartupDeadline(
    QString slotID, qint64 generation, qint64 revision, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    const bool elapsed = co_await m_clock->sleep(m_timing.startupDeadline, token);
    if (!self || !elapsed)
        co_return;
    const auto slot = currentSlot();
    if (generation == m_generation && m_isPlaying && isBuffering() && m_clientEpoch.isReady
        && m_clientEpoch.revision == revision && slot && slot->id == slotID) {
        qCInfo(lcPlayback).noquote() << "Slot" << slotID << "gave no audio within"
                                     << m_timing.startupDeadline.count() << "ms";
        fallBackToSystemVoice(false);
    }
}

void PlaybackEngine::prefetchNextSlot()
{
    const auto slot = currentSlot();
    if (!m_isPlaying || m_isFallbackActive || !m_session || !slot)
        return;
    const auto following = slotAfterCurrent(*slot);
    if (!following)
        return;
    const qint64 index = firstIndexOf(*following);
    if (m_slotAudio.isFetching(index) || m_slotAudio.hasPrefetched(following->id) || hasAudio(index))
        return;
    m_slotAudio.startFetch(index, [this, slot = *following, index](CancellationToken token) {
        return runFetchTask(slot, index, std::move(token));
    });
}

// The entry under the slot's index is this task's until it is cancelled:
// whatever moved meanwhile, a finished fetch leaves the map.
QCoro::Task<bool> PlaybackEngine::runFetchTask(PlaybackSlot slot, qint64 firstIndex, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    (void)co_await buffer(slot, true, token);
    if (self && !token.isCancelled())
        m_slotAudio.finishFetch(firstIndex);
    co_return true;
}

// The current slot is over, whatever ended it.
void PlaybackEngine::advanceToNextSlot()
{
    setPhase(transport::Idle {});
    const auto slot = currentSlot();
    if (!m_session || !slot)
        return;
    const auto following = slotAfterCurrent(*slot);
    if (!following) {
        setPhase(transport::Completed {});
        setPlaying(false);
        m_sentenceStartedAt.reset();
        m_startOffsetSeconds = 0;
        persistProgress();
        return;
    }
    setCurrentSentenceIndex(firstIndexOf(*following));
    m_startOffsetSeconds = 0;
    m_sentenceStartedAt.reset();
    persistProgress();
    if (!m_isFallbackActive) {
        const auto remembered = m_slotAudio.failure(following->id);
        if (remembered && PlaybackContinuity::shouldContinueWithSystemVoice(*remembered)) {
            fallBackToSystemVoice(false);
            return;
        }
    }
    startCurrentSlot();
}

void PlaybackEngine::fallBackToSystemVoice(bool wholeReading)
{
    const auto slot = currentSlot();
    if (!m_session || !slot || !m_isPlaying)
        return;
    cancelStartOfSlot();
    ++m_generation;
    m_audio->playerNode().stop();
    // A slot waited for buffers until the system voice takes it.
    if (!isBuffering())
        endPhase();
    dropStagedSlot();
    m_nativeOnlySlots.insert(slot->id);
    m_nativeOnlyReading = m_nativeOnlyReading || wholeReading;
    qCInfo(lcPlayback) << "Continuing with the system voice from slot" << slot->id
                       << (wholeReading ? "for the whole reading" : "");
    setFallbackActive(true);
    if (onAvailabilityFallback)
        onAvailabilityFallback();
    setErrorMessage(std::nullopt);
    speakWithSystemVoice();
}

void PlaybackEngine::speakWithSystemVoice()
{
    const auto slot = currentSlot();
    if (!m_session || !slot)
        return;
    setPhase(transport::SystemVoice { .speechRate = clampedRate(m_speed) });
    m_sentenceStartedAt.reset();
    m_startOffsetSeconds = 0;
    persistProgress();
    QString text = storedSpokenText(*slot).value_or(
        slot->kind == SlotKind::table ? TableDetection::fallbackSpeech(slot->text) : slot->text);
    m_fallbackEngine->speak(
        static_cast<int>(firstIndexOf(*slot)), SpokenFormNormalizer::normalize(text), m_speed);
}

void PlaybackEngine::handleSystemVoiceStarted(int index)
{
    const auto *voice = std::get_if<transport::SystemVoice>(&m_phase);
    if (index == m_currentSentenceIndex && voice && !m_sentenceStartedAt)
        startPlayingClock(voice->speechRate);
}

void PlaybackEngine::handleSystemVoiceFinished(int index)
{
    if (!isIn<transport::SystemVoice>() || index != m_currentSentenceIndex || !m_session)
        return;
    setPhase(transport::Idle {});
    if (m_isPlaying) {
        scheduleSystemVoiceGap();
        return;
    }
    const auto slot = currentSlot();
    if (slot && !slotAfterCurrent(*slot))
        advanceToNextSlot();
    else
        setPhase(transport::SystemVoiceEnded {});
}

void PlaybackEngine::handleSystemVoiceInterrupted(int index)
{
    if (isIn<transport::SystemVoice>() && index == m_currentSentenceIndex)
        failSystemVoicePlayback();
}

void PlaybackEngine::failSystemVoicePlayback()
{
    setPhase(transport::Idle {});
    m_fallbackEngine->stop();
    setPlaying(false);
    m_sentenceStartedAt.reset();
    persistProgress();
    setErrorMessage(
        QStringLiteral("Audio playback is unavailable. Check your computer’s sound output and try again."));
}

AudioBuffer PlaybackEngine::trimmedBuffer(AudioBuffer buffer, double seconds)
{
    if (seconds <= 0)
        return buffer;
    const auto start = static_cast<std::size_t>(seconds * buffer.sampleRate);
    if (start >= buffer.frameLength())
        return buffer;
    for (auto &channel : buffer.channels)
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(start));
    return buffer;
}

// MARK: slot end and silences

void PlaybackEngine::slotBufferFinished(qint64 generation)
{
    if (generation != m_generation || !m_session)
        return;
    const bool silenceQueued = isSilenceQueued();
    const auto slot = currentSlot();
    if (slot && !slotAfterCurrent(*slot)) {
        advanceToNextSlot();
        return;
    }
    if (!m_isPlaying) {
        // A silence already queued stays until play drops it.
        setPhase(transport::SlotEnded { silenceQueued });
        return;
    }
    if (!silenceQueued) {
        scheduleSilenceGap(generation);
        return;
    }
    setPhase(transport::InSilence {});
    scheduleStagedSlot();
}

std::optional<AudioBuffer> PlaybackEngine::silenceAfterCurrent() const
{
    const auto slot = currentSlot();
    const auto following = slot ? slotAfterCurrent(*slot) : std::nullopt;
    const int pause = following ? pauseMilliseconds(*slot, &*following) : 0;
    if (pause <= 0 || !m_lastBufferFormat)
        return std::nullopt;
    return makeSilenceBuffer(*m_lastBufferFormat, pause, m_speed);
}

// The silence goes on the node right behind the slot, so that it follows the
// slot's last frame without waiting for that frame to be heard.
bool PlaybackEngine::queueSilenceAhead(qint64 generation)
{
    const auto silence = silenceAfterCurrent();
    if (!silence)
        return false;
    QPointer<PlaybackEngine> self(this);
    m_audio->playerNode().scheduleBuffer(*silence, [self, generation] {
        if (self)
            self->silenceFinished(generation);
    });
    return true;
}

void PlaybackEngine::scheduleSilenceGap(qint64 generation)
{
    if (!m_session || !queueSilenceAhead(generation)) {
        advanceToNextSlot();
        return;
    }
    setPhase(transport::InSilence {});
    m_audio->playerNode().play();
}

void PlaybackEngine::silenceFinished(qint64 generation)
{
    if (generation != m_generation || !isIn<transport::InSilence>())
        return;
    if (m_isPlaying)
        advanceToNextSlot();
    else
        setPhase(transport::SlotEnded {});
}

std::optional<AudioBuffer> PlaybackEngine::makeSilenceBuffer(
    AudioFormat format, int milliseconds, double speed)
{
    const double frames = std::trunc(format.sampleRate * (milliseconds / 1000.0) * clampedRate(speed));
    if (!(frames >= 1) || frames > 4294967295.0 || format.channelCount <= 0)
        return std::nullopt;
    return AudioBuffer::silence(format, static_cast<std::size_t>(frames));
}

void PlaybackEngine::scheduleSystemVoiceGap()
{
    const auto slot = currentSlot();
    const auto following = slot ? slotAfterCurrent(*slot) : std::nullopt;
    const int wait = following ? pauseMilliseconds(*slot, &*following) - kSystemVoiceGapShorteningMs : 0;
    if (!m_session || wait <= 0) {
        advanceToNextSlot();
        return;
    }
    transport::SystemVoiceGap gap;
    const auto token = gap.wait.token();
    setPhase(std::move(gap));
    runSystemVoiceGap(std::chrono::milliseconds(wait), m_generation, token);
}

QCoro::Task<> PlaybackEngine::runSystemVoiceGap(
    std::chrono::milliseconds wait, qint64 generation, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    co_await m_clock->sleep(wait, token);
    if (!self || token.isCancelled() || generation != m_generation || !isIn<transport::SystemVoiceGap>())
        co_return;
    if (m_isPlaying)
        advanceToNextSlot();
    else
        setPhase(transport::SystemVoiceEnded {});
}

// MARK: the next slot's audio ahead of time

void PlaybackEngine::stageNextSlot()
{
    dropStagedSlot();
    const auto slot = currentSlot();
    const auto following = slot ? slotAfterCurrent(*slot) : std::nullopt;
    if (!m_isPlaying || !isSilenceQueued() || !following || m_slotAudio.hasFailed(following->id)
        || readsWithSystemVoice(*following))
        return;
    m_staged.emplace(StagedSlot { following->id, m_generation, m_clientEpoch.revision, {}, {}, {} });
    runStagingTask(*following, m_generation, m_clientEpoch.revision, m_staged->source.token());
}

// Joins the prefetch of the slot (or reads its stored audio); asks nothing new.
QCoro::Task<> PlaybackEngine::runStagingTask(
    PlaybackSlot slot, qint64 generation, qint64 revision, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    const QString slotID = slot.id;
    auto result = co_await buffer(std::move(slot), false, token);
    if (self && !token.isCancelled())
        handleStagedSlot(slotID, std::move(result), generation, revision);
}

void PlaybackEngine::handleStagedSlot(
    const QString &slotID, PlaybackResult<PlayableAudio> result, qint64 generation, qint64 revision)
{
    if (!m_staged || m_staged->slotID != slotID || m_staged->generation != generation)
        return;
    const auto *whole = result ? std::get_if<AudioBuffer>(&result->source) : nullptr;
    // Without usable audio the slot's own start deals with it, as it would have.
    if (!isStillCurrent(generation, revision) || !result
        || (whole && (whole->frameLength() == 0 || !(whole->sampleRate > 0)))) {
        m_staged.reset();
        return;
    }
    if (whole)
        m_staged->buffer = std::move(*whole);
    else // decoding begins now, while the current slot plays
        m_staged->buffer = std::make_shared<AudioStream>(
            std::get<std::shared_ptr<PlaybackAudioFormat::BlockDecoder>>(std::move(result->source)), 0);
    if (isIn<transport::InSilence>())
        scheduleStagedSlot();
}

// Behind the silence that is now being heard: it has at least its own length
// less the output buffer left to run, far more than one main-thread turn.
void PlaybackEngine::scheduleStagedSlot()
{
    if (!m_staged || !m_staged->buffer || m_staged->generation != m_generation)
        return;
    auto audio = std::move(*m_staged->buffer);
    m_staged->buffer.reset();
    if (auto *stream = std::get_if<std::shared_ptr<AudioStream>>(&audio)) {
        m_staged->scheduledFormat = PlaybackAudioFormat::canonical();
        auto completion = streamCompletion(*stream, m_generation, m_staged->revision);
        m_audio->playerNode().scheduleStream(std::move(*stream), std::move(completion));
        return;
    }
    AudioBuffer &buffer = std::get<AudioBuffer>(audio);
    m_staged->scheduledFormat = buffer.format();
    QPointer<PlaybackEngine> self(this);
    m_audio->playerNode().scheduleBuffer(std::move(buffer), [self, generation = m_generation] {
        if (self)
            self->slotBufferFinished(generation);
    });
}

// The slot starts from what was staged for it: already on the node, or in
// memory. A staging still under way is let go; the slot's own start joins
// the same prefetch.
bool PlaybackEngine::startStagedSlot(const PlaybackSlot &slot)
{
    if (!m_staged || m_staged->slotID != slot.id || m_staged->generation != m_generation) {
        dropStagedSlot();
        return false;
    }
    if (m_staged->scheduledFormat) {
        m_lastBufferFormat = m_staged->scheduledFormat;
        m_staged.reset();
        playScheduledSlot(m_generation);
        return true;
    }
    if (m_staged->buffer && isStillCurrent(m_staged->generation, m_staged->revision)) {
        auto audio = std::move(*m_staged->buffer);
        const qint64 revision = m_staged->revision;
        m_staged.reset();
        if (auto *stream = std::get_if<std::shared_ptr<AudioStream>>(&audio)) {
            if (acceptSlotAudio(m_generation, revision))
                playStream(std::move(*stream), m_generation, revision);
        } else {
            handleSlotBuffer(
                PlayableAudio { std::move(std::get<AudioBuffer>(audio)) }, m_generation, revision);
        }
        return true;
    }
    dropStagedSlot();
    return false;
}

void PlaybackEngine::dropStagedSlot()
{
    if (m_staged)
        m_staged->source.cancel();
    m_staged.reset();
}

void PlaybackEngine::stopForGate(const BackendError &error)
{
    ++m_generation;
    m_slotAudio.cancelFetches();
    cancelInterpretation();
    endPhase();
    dropStagedSlot();
    setPlaying(false);
    m_sentenceStartedAt.reset();
    m_audio->playerNode().pause();
    m_fallbackEngine->stop();
    persistProgress();
    if (onGateRequired)
        onGateRequired(error);
}

} // namespace oravel
