/*
 * Replaces the system voice with one that makes no sound and does nothing by itself. speak() only
 * notes the utterance; the test then moves it on with startCurrent(), finishCurrent() or
 * cancelCurrent(), which report to the delegate. A delegate must be set before any of these three
 * is called.
 */
#pragma once

#include "platform/speech/NativeSpeechSynthesizing.h"

namespace oravel::test {

// A system synthesiser whose events the test raises.
class FakeSynthesizer final : public NativeSpeechSynthesizing {
public:
    QList<SpeechUtterancePtr> spoken;
    SpeechUtterancePtr current;

    void setDelegate(SpeechSynthesizerDelegate *delegate) override { m_delegate = delegate; }
    [[nodiscard]] bool isSpeaking() const override { return m_speaking; }
    [[nodiscard]] bool isPaused() const override { return m_paused; }
    // Doesn't set m_speaking: as long as startCurrent() hasn't run, the utterance is handed over
    // but not begun.
    void speak(SpeechUtterancePtr utterance) override
    {
        spoken.append(utterance);
        current = std::move(utterance);
    }
    // Drops the utterance without telling the delegate.
    bool stopSpeaking(SpeechBoundary) override
    {
        current.reset();
        m_speaking = m_paused = false;
        return true;
    }
    bool pauseSpeaking(SpeechBoundary) override
    {
        m_paused = true;
        return true;
    }
    bool continueSpeaking() override
    {
        m_paused = false;
        return true;
    }
    [[nodiscard]] QList<SpeechVoice> speechVoices() const override { return {}; }
    [[nodiscard]] std::optional<SpeechVoice> voiceForLanguage(const QString &) const override { return {}; }

    void startCurrent()
    {
        m_speaking = true;
        m_delegate->speechDidStart(current);
    }
    void finishCurrent()
    {
        // Emptied before the delegate hears of it, since the callback may call speak() at once and
        // clearing afterwards would lose the new utterance.
        const auto utterance = std::exchange(current, nullptr);
        m_speaking = false;
        m_delegate->speechDidFinish(utterance);
    }
    void cancelCurrent()
    {
        const auto utterance = std::exchange(current, nullptr);
        m_speaking = false;
        m_delegate->speechDidCancel(utterance);
    }

private:
    SpeechSynthesizerDelegate *m_delegate = nullptr;
    bool m_speaking = false;
    bool m_paused = false;
};

} // namespace oravel::test
