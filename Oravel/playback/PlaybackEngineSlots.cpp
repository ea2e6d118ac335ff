// Slot start, startup deadline and outcome; slot end, silences and the gate stop.
#include "model/ListeningSessionRules.h"
#include "model/SpokenFormNormalizer.h"
#include "model/TableDetection.h"
#include "platform/Logging.h"
#include "playback/FallbackSpeechEngine.h"
#include "playback/PlaybackEngine.h"

#include <cmath>

namespace oravel {

namespace {
constexpr int kSystemVoiceGapShorteningMs = 80;
} // namespace

// MARK: slot start and outcome

void PlaybackEngine::startCurrentSlot()
{
    const auto slot = currentSlot();
    if (m_isFallbackActive
        && (m_nativeOnlyReading || !hasAudio(m_currentSentenceIndex)
            || (slot && m_nativeOnlySlots.contains(slot->id)))) {
        speakWithSystemVoice();
        return;
    }
    if (!m_session || !slot)
        return;
    setBuffering(true);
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

void PlaybackEngine::handleSlotBuffer(AudioBuffer buffer, qint64 generation, qint64 revision)
{
    if (!isStillCurrent(generation, revision))
        return;
    if (m_startupDeadline)
        m_startupDeadline->cancel();
    setBuffering(false);
    if (!m_isPlaying)
        return;
    if (buffer.frameLength() == 0 || !(buffer.sampleRate > 0)) {
        fallBackToSystemVoice(false);
        return;
    }
    if (m_startOffsetSeconds >= buffer.duration()) {
        slotBufferFinished(generation);
        return;
    }
    startPlayingClock(clampedRate(m_speed));
    m_lastBufferFormat = buffer.format();
    QPointer<PlaybackEngine> self(this);
    m_audio->playerNode().scheduleBuffer(
        trimmedBuffer(std::move(buffer), m_startOffsetSeconds), [self, generation] {
            if (self)
                self->slotBufferFinished(generation);
        });
    m_audio->playerNode().play();
    prefetchNextSlot();
}

void PlaybackEngine::handleSlotFailure(const PlaybackFailure &failure, qint64 generation, qint64 revision)
{
    const bool current = isStillCurrent(generation, revision);
    if (isCancellation(failure)) {
        if (current && m_isPlaying)
            startCurrentSlot();
        return;
    }
    if (!current)
        return;
    if (m_startupDeadline)
        m_startupDeadline->cancel();
    if (const auto *backend = std::get_if<BackendError>(&failure);
        backend && PlaybackContinuity::isGate(*backend)) {
        stopForGate(*backend);
        return;
    }
    if (PlaybackContinuity::shouldContinueWithSystemVoice(failure) && m_isPlaying) {
        fallBackToSystemVoice(false);
        return;
    }
    setBuffering(false);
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
    if (generation == m_generation && m_isPlaying && m_isBuffering && m_clientEpoch.isReady
        && m_clientEpoch.revision == revision && slot && slot->id == slotID)
        fallBackToSystemVoice(false);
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
    if (m_fetchTasks.contains(index) || m_prefetchedBuffers.contains(following->id) || hasAudio(index))
        return;
    FetchTask task;
    task.result = std::make_shared<SharedResult<bool>>(
        runFetchTask(*following, m_generation, m_clientEpoch.revision, index, task.source.token()));
    if (!task.result->isFinished())
        m_fetchTasks.insert(index, std::move(task));
}

QCoro::Task<bool> PlaybackEngine::runFetchTask(
    PlaybackSlot slot, qint64 generation, qint64 revision, qint64 firstIndex, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    (void)co_await buffer(slot, true, token);
    if (self && isStillCurrent(generation, revision))
        m_fetchTasks.remove(firstIndex);
    co_return true;
}

void PlaybackEngine::advanceToNextSlot()
{
    const auto slot = currentSlot();
    if (!m_session || !slot)
        return;
    const auto following = slotAfterCurrent(*slot);
    if (!following) {
        m_readingCompleted = true;
        setPlaying(false);
        setBuffering(false);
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
        const auto remembered = m_slotAudioFailures.constFind(following->id);
        if (remembered != m_slotAudioFailures.cend()
            && PlaybackContinuity::shouldContinueWithSystemVoice(*remembered)) {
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
    m_cloudAudioPaused = false;
    clearGapState();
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
    setBuffering(false);
    m_fallbackInFlight = true;
    m_fallbackBankedElapsed = 0;
    m_sentenceStartedAt.reset();
    m_startOffsetSeconds = 0;
    persistProgress();
    QString text = storedSpokenText(*slot).value_or(
        slot->kind == SlotKind::table ? TableDetection::fallbackSpeech(slot->text) : slot->text);
    m_fallbackSpeechRate = clampedRate(m_speed);
    m_fallbackEngine->speak(
        static_cast<int>(firstIndexOf(*slot)), SpokenFormNormalizer::normalize(text), m_speed);
}

void PlaybackEngine::handleSystemVoiceStarted(int index)
{
    if (index == m_currentSentenceIndex && m_fallbackInFlight && !m_sentenceStartedAt)
        startPlayingClock(m_fallbackSpeechRate);
}

void PlaybackEngine::handleSystemVoiceFinished(int index)
{
    if (!m_fallbackInFlight || index != m_currentSentenceIndex || !m_session)
        return;
    m_fallbackInFlight = false;
    m_fallbackBankedElapsed = 0;
    if (m_isPlaying) {
        scheduleSystemVoiceGap();
        return;
    }
    const auto slot = currentSlot();
    if (slot && !slotAfterCurrent(*slot))
        advanceToNextSlot();
    else
        m_pendingFallbackAdvance = true;
}

void PlaybackEngine::handleSystemVoiceInterrupted(int index)
{
    if (m_fallbackInFlight && index == m_currentSentenceIndex)
        failSystemVoicePlayback();
}

void PlaybackEngine::failSystemVoicePlayback()
{
    m_fallbackInFlight = false;
    m_fallbackEngine->stop();
    setBuffering(false);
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
    m_cloudAudioPaused = false;
    const auto slot = currentSlot();
    if (slot && !slotAfterCurrent(*slot)) {
        advanceToNextSlot();
        return;
    }
    if (m_isPlaying)
        scheduleSilenceGap(generation);
    else
        m_pendingSilenceAdvance = true;
}

void PlaybackEngine::scheduleSilenceGap(qint64 generation)
{
    const auto slot = currentSlot();
    const auto following = slot ? slotAfterCurrent(*slot) : std::nullopt;
    const int pause = following ? pauseMilliseconds(*slot, &*following) : 0;
    const auto silence = pause > 0 && m_lastBufferFormat
        ? makeSilenceBuffer(*m_lastBufferFormat, pause, m_speed)
        : std::nullopt;
    if (!m_session || !silence) {
        advanceToNextSlot();
        return;
    }
    m_silenceInFlight = true;
    QPointer<PlaybackEngine> self(this);
    m_audio->playerNode().scheduleBuffer(*silence, [self, generation] {
        if (self)
            self->silenceFinished(generation);
    });
    m_audio->playerNode().play();
}

void PlaybackEngine::silenceFinished(qint64 generation)
{
    if (generation != m_generation || !m_silenceInFlight)
        return;
    m_silenceInFlight = false;
    if (m_isPlaying)
        advanceToNextSlot();
    else
        m_pendingSilenceAdvance = true;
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
    m_fallbackGapPending = true;
    // A handle stored before is let go, not cancelled.
    m_fallbackGapTask.emplace();
    runSystemVoiceGap(std::chrono::milliseconds(wait), m_generation, m_fallbackGapTask->token());
}

QCoro::Task<> PlaybackEngine::runSystemVoiceGap(
    std::chrono::milliseconds wait, qint64 generation, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    co_await m_clock->sleep(wait, token);
    if (!self || token.isCancelled() || generation != m_generation || !m_fallbackGapPending)
        co_return;
    m_fallbackGapPending = false;
    m_fallbackGapTask.reset();
    if (m_isPlaying)
        advanceToNextSlot();
    else
        m_pendingFallbackAdvance = true;
}

void PlaybackEngine::stopForGate(const BackendError &error)
{
    ++m_generation;
    cancelFetches();
    cancelInterpretation();
    clearGapState();
    setBuffering(false);
    setPlaying(false);
    m_sentenceStartedAt.reset();
    m_audio->playerNode().pause();
    silenceSystemVoice();
    persistProgress();
    if (onGateRequired)
        onGateRequired(error);
}

} // namespace oravel
