#include "playback/FallbackSpeechEngine.h"

#include "platform/audio/SpeedRange.h"
#include "playback/PlaybackClock.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace oravel {

namespace {
constexpr float kRateAtSlowestSpeed = 0.36718800023077f;
constexpr double kPostUtteranceDelaySeconds = 0.08;
const QString kPreferredLanguage = QStringLiteral("en-US");
} // namespace

FallbackSpeechEngine::FallbackSpeechEngine(std::unique_ptr<NativeSpeechSynthesizing> synthesizer,
    std::shared_ptr<PlaybackClock> clock, std::chrono::nanoseconds startupTime, QObject *parent)
    : QObject(parent)
    , m_synthesizer(std::move(synthesizer))
    , m_clock(std::move(clock))
    , m_startupTime(std::chrono::duration_cast<std::chrono::milliseconds>(startupTime))
{
    m_synthesizer->setDelegate(this);
}

FallbackSpeechEngine::~FallbackSpeechEngine()
{
    stopStartupWatchdog();
    m_synthesizer->setDelegate(nullptr);
}

void FallbackSpeechEngine::speak(int index, const QString &text, double speed)
{
    stop();
    m_currentRequest = SpeechRequest { index, text, speed };
    m_triedSystemDefault = false;
    startCurrentRequest(false);
}

void FallbackSpeechEngine::stop()
{
    stopStartupWatchdog();
    m_currentUtterance.reset();
    m_currentRequest.reset();
    m_pausedBeforeStart.reset();
    m_currentSentenceIndex.reset();
    m_didStartCurrent = false;
    m_synthesizer->stopSpeaking(SpeechBoundary::immediate);
}

void FallbackSpeechEngine::pause()
{
    stopStartupWatchdog();
    if (!m_didStartCurrent && m_currentUtterance) {
        m_pausedBeforeStart = m_currentRequest;
        m_currentUtterance.reset();
        m_currentSentenceIndex.reset();
        m_synthesizer->stopSpeaking(SpeechBoundary::immediate);
    } else if (m_synthesizer->isSpeaking() && !m_synthesizer->isPaused()) {
        m_synthesizer->pauseSpeaking(SpeechBoundary::word);
    }
}

void FallbackSpeechEngine::resume()
{
    if (m_pausedBeforeStart) {
        const SpeechRequest request = *std::exchange(m_pausedBeforeStart, std::nullopt);
        stop();
        m_currentRequest = request;
        m_triedSystemDefault = false;
        startCurrentRequest(false);
    } else if (m_synthesizer->isPaused()) {
        m_synthesizer->continueSpeaking();
    }
}

float FallbackSpeechEngine::speechRate(double speed)
{
    const float rate = speed <= speedRange::slowest
        ? kRateAtSlowestSpeed
        : static_cast<float>(0.5 + 0.32 * std::log2(std::min(speed, speedRange::fastest)));
    return std::clamp(rate, kMinimumSpeechRate, kMaximumSpeechRate);
}

std::optional<SpeechVoice> FallbackSpeechEngine::preferredVoice(const NativeSpeechSynthesizing &synthesizer)
{
    const std::optional<SpeechVoice> platformVoice = synthesizer.voiceForLanguage(kPreferredLanguage);
    const QString platformIdentifier = platformVoice ? platformVoice->identifier : QString();
    QList<SpeechVoice> voices = synthesizer.speechVoices();
    voices.removeIf([](const SpeechVoice &voice) { return voice.language != kPreferredLanguage; });
    std::ranges::sort(voices, [&](const SpeechVoice &a, const SpeechVoice &b) {
        if (a.quality != b.quality)
            return a.quality > b.quality;
        const bool aIsPlatform = a.identifier == platformIdentifier;
        if (aIsPlatform != (b.identifier == platformIdentifier))
            return aIsPlatform;
        return a.name < b.name;
    });
    if (voices.isEmpty())
        return platformVoice;
    return voices.front();
}

const std::optional<SpeechVoice> &FallbackSpeechEngine::voice()
{
    if (!m_voice)
        m_voice = preferredVoice(*m_synthesizer);
    return *m_voice;
}

void FallbackSpeechEngine::startCurrentRequest(bool useDefaultVoice)
{
    if (!m_currentRequest)
        return;
    m_didStartCurrent = false;
    auto utterance = std::make_shared<SpeechUtterance>();
    utterance->text = m_currentRequest->text;
    if (!useDefaultVoice)
        utterance->voice = voice();
    utterance->rate = speechRate(m_currentRequest->speed);
    utterance->postUtteranceDelaySeconds = kPostUtteranceDelaySeconds;
    m_currentSentenceIndex = m_currentRequest->index;
    m_currentUtterance = utterance;
    m_synthesizer->speak(utterance);
    armStartupWatchdog(utterance);
}

void FallbackSpeechEngine::armStartupWatchdog(const SpeechUtterancePtr &utterance)
{
    stopStartupWatchdog();
    m_startupWatchdog.emplace();
    runStartupWatchdog(utterance, m_startupWatchdog->token());
}

void FallbackSpeechEngine::stopStartupWatchdog()
{
    if (m_startupWatchdog)
        std::exchange(m_startupWatchdog, std::nullopt)->cancel();
}

QCoro::Task<> FallbackSpeechEngine::runStartupWatchdog(
    std::weak_ptr<const SpeechUtterance> utterance, CancellationToken token)
{
    QPointer<FallbackSpeechEngine> self(this);
    // Held here: a cancelled sleep ends after this object may be gone.
    const std::shared_ptr<PlaybackClock> clock = m_clock;
    const bool elapsed = co_await clock->sleep(m_startupTime, token);
    if (self && elapsed)
        startupTimedOut(utterance.lock());
}

void FallbackSpeechEngine::startupTimedOut(const SpeechUtterancePtr &utterance)
{
    if (!utterance || utterance != m_currentUtterance)
        return;
    if (m_didStartCurrent || m_synthesizer->isSpeaking() || m_synthesizer->isPaused() || m_pausedBeforeStart)
        return;
    m_currentUtterance.reset();
    m_synthesizer->stopSpeaking(SpeechBoundary::immediate);
    if (!m_triedSystemDefault) {
        m_triedSystemDefault = true;
        startCurrentRequest(true);
        return;
    }
    const std::optional<int> index = std::exchange(m_currentSentenceIndex, std::nullopt);
    m_currentRequest.reset();
    if (index && onSentenceFailed)
        onSentenceFailed(*index);
}

void FallbackSpeechEngine::speechDidStart(const SpeechUtterancePtr &utterance)
{
    QMetaObject::invokeMethod(
        this, [this, utterance] { handleStarted(utterance); }, Qt::QueuedConnection);
}

void FallbackSpeechEngine::speechDidFinish(const SpeechUtterancePtr &utterance)
{
    QMetaObject::invokeMethod(
        this, [this, utterance] { handleEnded(utterance, onSentenceFinished); }, Qt::QueuedConnection);
}

void FallbackSpeechEngine::speechDidCancel(const SpeechUtterancePtr &utterance)
{
    QMetaObject::invokeMethod(
        this, [this, utterance] { handleEnded(utterance, onSentenceCancelled); }, Qt::QueuedConnection);
}

void FallbackSpeechEngine::handleStarted(const SpeechUtterancePtr &utterance)
{
    if (!utterance || utterance != m_currentUtterance)
        return;
    m_didStartCurrent = true;
    stopStartupWatchdog();
    if (m_currentSentenceIndex && onSentenceStarted)
        onSentenceStarted(*m_currentSentenceIndex);
}

void FallbackSpeechEngine::handleEnded(const SpeechUtterancePtr &utterance, const SentenceCallback &callback)
{
    if (!utterance || utterance != m_currentUtterance || !m_currentSentenceIndex)
        return;
    stopStartupWatchdog();
    const int index = *std::exchange(m_currentSentenceIndex, std::nullopt);
    m_currentUtterance.reset();
    m_currentRequest.reset();
    if (callback)
        callback(index);
}

} // namespace oravel
