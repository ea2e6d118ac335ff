#pragma once

#include "platform/speech/NativeSpeechSynthesizing.h"

#include <vector>

namespace oravel::test {

// A synthesiser that only records what it is told; tests play its events.
class FakeSpeechSynthesizer final : public NativeSpeechSynthesizing {
public:
    void setDelegate(SpeechSynthesizerDelegate *d) override { delegate = d; }
    bool isSpeaking() const override { return speaking; }
    bool isPaused() const override { return paused; }
    void speak(SpeechUtterancePtr utterance) override { spoken.push_back(std::move(utterance)); }
    bool stopSpeaking(SpeechBoundary) override
    {
        ++stops;
        speaking = false;
        paused = false;
        return true;
    }
    bool pauseSpeaking(SpeechBoundary boundary) override
    {
        pauses.push_back(boundary);
        paused = true;
        return true;
    }
    bool continueSpeaking() override
    {
        ++continues;
        paused = false;
        return true;
    }
    QList<SpeechVoice> speechVoices() const override { return voices; }
    std::optional<SpeechVoice> voiceForLanguage(const QString &) const override { return platformVoice; }

    void start(const SpeechUtterancePtr &u)
    {
        speaking = true;
        delegate->speechDidStart(u);
    }
    void finish(const SpeechUtterancePtr &u)
    {
        speaking = false;
        delegate->speechDidFinish(u);
    }
    void cancel(const SpeechUtterancePtr &u)
    {
        speaking = false;
        delegate->speechDidCancel(u);
    }

    SpeechSynthesizerDelegate *delegate = nullptr;
    bool speaking = false;
    bool paused = false;
    std::vector<SpeechUtterancePtr> spoken;
    int stops = 0;
    std::vector<SpeechBoundary> pauses;
    int continues = 0;
    QList<SpeechVoice> voices;
    std::optional<SpeechVoice> platformVoice;
};

} // namespace oravel::test
