#pragma once

#include "platform/speech/SpeechUtterance.h"

#include <QList>

namespace oravel {

enum class SpeechBoundary { immediate, word };

// Receives a synthesiser's events. They may arrive on any thread; a receiver
// that needs the main thread hops there itself.
class SpeechSynthesizerDelegate {
public:
    // The utterance's first sample has been heard.
    virtual void speechDidStart(const SpeechUtterancePtr &utterance) = 0;
    // Its last sample has been heard and its post-utterance delay has passed.
    virtual void speechDidFinish(const SpeechUtterancePtr &utterance) = 0;
    // The synthesiser gave up on it by itself (not after stopSpeaking).
    virtual void speechDidCancel(const SpeechUtterancePtr &utterance) = 0;

protected:
    ~SpeechSynthesizerDelegate() = default;
};

// The system speech synthesiser as the fallback speech engine uses it.
// Main thread only.
//
// - isSpeaking: an utterance's audio has started and not yet finished.
// - isPaused: speech was paused by pauseSpeaking and not continued.
// - speak queues an utterance after the ones already queued.
// - stopSpeaking ends speech and drops the queue; no event follows.
// - pauseSpeaking with `word` pauses at the next word boundary.
// - The voices are those installed; voiceForLanguage gives the platform's
//   choice for a language tag such as "en-US", if it has one.
class NativeSpeechSynthesizing {
public:
    virtual ~NativeSpeechSynthesizing() = default;

    virtual void setDelegate(SpeechSynthesizerDelegate *delegate) = 0;
    [[nodiscard]] virtual bool isSpeaking() const = 0;
    [[nodiscard]] virtual bool isPaused() const = 0;
    virtual void speak(SpeechUtterancePtr utterance) = 0;
    virtual bool stopSpeaking(SpeechBoundary boundary) = 0;
    virtual bool pauseSpeaking(SpeechBoundary boundary) = 0;
    virtual bool continueSpeaking() = 0;
    [[nodiscard]] virtual QList<SpeechVoice> speechVoices() const = 0;
    [[nodiscard]] virtual std::optional<SpeechVoice> voiceForLanguage(const QString &languageTag) const = 0;
};

} // namespace oravel
