#pragma once

#include "platform/audio/AudioPlayerNode.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace oravel {

// The audio graph's player node. The AudioPlayerNode methods (and
// pauseAtBufferBoundary) are for the main thread, except that scheduleBuffer
// may also come from the speech synthesis thread; pull and markHeard are for
// the audio thread, which never waits for the lock: when the main thread
// holds it, that block gets silence. Completions are posted to the main
// thread through this object, so they die with it.
class PlayerNode final : public QObject, public AudioPlayerNode {
    Q_OBJECT

public:
    explicit PlayerNode(QObject *parent = nullptr);

    void scheduleBuffer(AudioBuffer buffer, Completion completion) override;
    void scheduleStream(std::shared_ptr<AudioStream> stream, Completion completion) override;
    void play() override;
    void pause() override;
    void stop() override;
    [[nodiscard]] bool isPlaying() const override;
    [[nodiscard]] std::int64_t renderedFrames() const override { return m_heard.load(); }

    // Pauses once the buffer being rendered has been rendered to its end
    // (a word, for the system voice).
    void pauseAtBufferBoundary();

    // Audio thread. Which stop() era the frames belong to, and where.
    struct Pull {
        std::size_t frames = 0; // frames written to the output channels
        bool drained = false; // playing, with nothing left to render
        std::uint64_t epoch = 0;
        std::int64_t position = 0; // node frames rendered in this epoch
    };
    [[nodiscard]] bool isRendering() const { return m_rendering.load(std::memory_order_relaxed); }
    // Copies up to `frames` frames into the two output channels; nothing
    // when the main thread holds the lock.
    std::optional<Pull> pull(float *const *output, std::size_t frames);
    // The node's frames up to `position` of `epoch` have been heard.
    void markHeard(std::uint64_t epoch, std::int64_t position);

private:
    struct Item {
        AudioBuffer buffer;
        std::shared_ptr<AudioStream> stream; // instead of the buffer
        std::size_t offset = 0; // frames of the buffer already rendered
        Completion completion;
    };
    // A rendered item waiting to be heard. Its samples (or stream) travel
    // with the completion to the main thread and are freed there, not on the
    // audio thread.
    struct Waiting {
        std::int64_t endPosition = 0;
        Completion completion;
        AudioBuffer samples;
        std::shared_ptr<AudioStream> stream;
    };
    // Renders the head item into the output from `done` on; true when it has
    // no frame left.
    static bool render(
        Item &item, float *const *output, std::size_t done, std::size_t frames, std::size_t &count);
    void deliver(std::uint64_t epoch, Waiting waiting);

    mutable std::mutex m_mutex;
    // Guarded by m_mutex:
    std::deque<Item> m_queue;
    std::deque<Waiting> m_waiting; // rendered, not yet heard
    std::int64_t m_position = 0;
    std::uint64_t m_epoch = 0;
    bool m_playing = false;
    bool m_pauseAtBoundary = false;

    std::atomic<bool> m_rendering { false }; // mirrors m_playing for a lock-free look
    std::atomic<std::int64_t> m_heard { 0 };
};

} // namespace oravel
