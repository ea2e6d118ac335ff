#pragma once

#include "platform/speech/NativeSpeechSynthesizing.h"
#include "platform/speech/VoiceFeed.h"

#include <QObject>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace oravel {

class AudioGraph;

// The system voice on libespeak-ng. Text is synthesised on the one espeak
// thread and played through the audio graph's voice node, which bypasses the
// time-pitch stretcher. Main thread only; events go to the delegate on the
// main thread. The graph must outlive this object.
class EspeakSynthesizer final : public QObject, public NativeSpeechSynthesizing {
    Q_OBJECT

public:
    explicit EspeakSynthesizer(AudioGraph &graph, QObject *parent = nullptr);
    ~EspeakSynthesizer() override;

    void setDelegate(SpeechSynthesizerDelegate *delegate) override { m_delegate = delegate; }
    [[nodiscard]] bool isSpeaking() const override { return m_speaking; }
    [[nodiscard]] bool isPaused() const override { return m_paused; }
    void speak(SpeechUtterancePtr utterance) override;
    bool stopSpeaking(SpeechBoundary boundary) override;
    bool pauseSpeaking(SpeechBoundary boundary) override;
    bool continueSpeaking() override;
    [[nodiscard]] QList<SpeechVoice> speechVoices() const override;
    [[nodiscard]] std::optional<SpeechVoice> voiceForLanguage(const QString &languageTag) const override;

    // espeak's words per minute for a rate on the 0...1 scale (0.5 normal).
    [[nodiscard]] static int wordsPerMinute(float rate);
    // "en-us" -> "en-US", "en-gb-scotland" -> "en-GB-scotland".
    [[nodiscard]] static QString languageTag(const QString &espeakLanguage);

private:
    void startNext();
    void onStarted(std::uint64_t token);
    void onEnded(std::uint64_t token, bool finished);
    void invalidate();

    AudioGraph &m_graph;
    std::shared_ptr<VoiceFeed::Session> m_session; // shared with the synthesis thread
    SpeechSynthesizerDelegate *m_delegate = nullptr;
    std::deque<SpeechUtterancePtr> m_queue;
    SpeechUtterancePtr m_current;
    std::uint64_t m_token = 0; // the current utterance's; mirrored in m_session
    bool m_speaking = false;
    bool m_paused = false;
    mutable std::optional<QList<SpeechVoice>> m_voices;
};

} // namespace oravel
