#pragma once

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/AudioSinkChoice.h"
#include "platform/audio/PlayerNode.h"

#include <QObject>
#include <atomic>
#include <memory>

class QThread;

namespace oravel {

// The audio engine: the player node through the time-pitch stretcher and
// the system-voice node (no stretching) into a two-input mixer, rendered by
// a dedicated audio thread into the chosen sink, so that main-thread work
// cannot starve the output. The object lives on the main thread.
class AudioGraph final : public QObject, public AudioEngine {
    Q_OBJECT

public:
    explicit AudioGraph(
        AudioSinkChoice choice = AudioSinkChoice::fromEnvironment(), QObject *parent = nullptr);
    // A sink of the caller's own (tests, benchmarks).
    explicit AudioGraph(AudioSinkFactory sinkFactory, QObject *parent = nullptr);
    ~AudioGraph() override;

    std::expected<void, AudioEngineError> start() override;
    [[nodiscard]] bool isRunning() const override { return m_thread != nullptr; }
    [[nodiscard]] PlayerNode &playerNode() override { return *m_player; }
    void setTimePitchRate(float rate) override;
    [[nodiscard]] float timePitchRate() const override { return m_rate.load(); }

    // The system voice's input to the mixer.
    [[nodiscard]] PlayerNode &voiceNode() { return *m_voice; }

private:
    std::expected<void, AudioEngineError> startWith(const AudioSinkFactory &factory);
    [[nodiscard]] AudioSinkFactory factoryFor(AudioSinkChoice::Kind kind) const;

    AudioSinkChoice m_choice;
    AudioSinkFactory m_customFactory;
    PlayerNode *m_player; // children: they outlive the audio thread
    PlayerNode *m_voice;
    std::atomic<float> m_rate { 1.0f };
    std::atomic<bool> m_stopRequested { false };
    std::unique_ptr<QThread> m_thread;
};

} // namespace oravel
