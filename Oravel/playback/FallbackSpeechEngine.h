#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/speech/NativeSpeechSynthesizing.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

// One slot for the system voice: `index` labels the callbacks.
struct SpeechRequest {
    int index = 0;
    QString text;
    double speed = 1.0;

    friend bool operator==(const SpeechRequest &, const SpeechRequest &) = default;
};

class PlaybackClock;

// Speaks one slot at a time with the system synthesiser, detects a
// synthesiser that never starts (startup watchdog, timed by the player's
// clock) and retries once with the default voice. Main thread only: operations, callbacks and every field.
// Synthesiser events are carried to the main thread and acted on only when
// they concern the current utterance (same object), so late events of
// stopped or replaced utterances change nothing.
class FallbackSpeechEngine : public QObject, private SpeechSynthesizerDelegate {
    Q_OBJECT

public:
    using SentenceCallback = std::function<void(int index)>;

    FallbackSpeechEngine(std::unique_ptr<NativeSpeechSynthesizing> synthesizer,
        std::shared_ptr<PlaybackClock> clock, std::chrono::nanoseconds startupTime,
        QObject *parent = nullptr);
    ~FallbackSpeechEngine() override;

    SentenceCallback onSentenceStarted;
    SentenceCallback onSentenceFinished;
    SentenceCallback onSentenceCancelled; // the synthesiser gave up by itself
    SentenceCallback onSentenceFailed; // never started, even after the retry

    void speak(int index, const QString &text, double speed);
    void stop();
    void pause();
    void resume();

    [[nodiscard]] const NativeSpeechSynthesizing &synthesizer() const { return *m_synthesizer; }
    [[nodiscard]] const std::optional<SpeechRequest> &pausedBeforeStart() const
    {
        return m_pausedBeforeStart;
    }

    // The synthesiser rate (0...1 scale) for a playback speed.
    [[nodiscard]] static float speechRate(double speed);
    // The best installed en-US voice; absent means the default voice.
    [[nodiscard]] static std::optional<SpeechVoice> preferredVoice(
        const NativeSpeechSynthesizing &synthesizer);

private:
    void speechDidStart(const SpeechUtterancePtr &utterance) override;
    void speechDidFinish(const SpeechUtterancePtr &utterance) override;
    void speechDidCancel(const SpeechUtterancePtr &utterance) override;

    void startCurrentRequest(bool useDefaultVoice);
    void armStartupWatchdog(const SpeechUtterancePtr &utterance);
    void stopStartupWatchdog();
    QCoro::Task<> runStartupWatchdog(std::weak_ptr<const SpeechUtterance> utterance, CancellationToken token);
    void startupTimedOut(const SpeechUtterancePtr &utterance);
    void handleStarted(const SpeechUtterancePtr &utterance);
    void handleEnded(const SpeechUtterancePtr &utterance, const SentenceCallback &callback);
    const std::optional<SpeechVoice> &voice();

    std::unique_ptr<NativeSpeechSynthesizing> m_synthesizer;
    std::shared_ptr<PlaybackClock> m_clock;
    std::chrono::milliseconds m_startupTime;
    std::optional<CancellationSource> m_startupWatchdog;
    SpeechUtterancePtr m_currentUtterance;
    std::optional<SpeechRequest> m_currentRequest;
    std::optional<SpeechRequest> m_pausedBeforeStart;
    bool m_didStartCurrent = false;
    bool m_triedSystemDefault = false;
    std::optional<int> m_currentSentenceIndex;
    std::optional<std::optional<SpeechVoice>> m_voice; // outer: computed yet
};

} // namespace oravel
