#pragma once

#include "platform/audio/AudioEngine.h"
#include "support/DrainStream.h"

#include <deque>

namespace oravel::test {

// The audio graph as a queue the test plays out by hand: finishHead() is
// "the first scheduled buffer has been heard".
class FakeAudioEngine final : public AudioEngine, public AudioPlayerNode {
public:
    struct Scheduled {
        AudioBuffer buffer;
        Completion completion;
    };

    bool refuseStart = false;
    int startCount = 0;
    std::deque<Scheduled> queue;
    std::vector<AudioBuffer> scheduledHistory;

    std::expected<void, AudioEngineError> start() override
    {
        if (refuseStart)
            return std::unexpected(AudioEngineError::noOutputDevice);
        ++startCount;
        m_running = true;
        return {};
    }
    [[nodiscard]] bool isRunning() const override { return m_running; }
    [[nodiscard]] AudioPlayerNode &playerNode() override { return *this; }
    void setTimePitchRate(float rate) override { m_rate = rate; }
    [[nodiscard]] float timePitchRate() const override { return m_rate; }

    void scheduleBuffer(AudioBuffer buffer, Completion completion) override
    {
        scheduledHistory.push_back(buffer);
        queue.push_back({ std::move(buffer), std::move(completion) });
    }
    // Decoded here to its end, so that the test sees its samples.
    void scheduleStream(std::shared_ptr<AudioStream> stream, Completion completion) override
    {
        scheduleBuffer(drain(*stream), std::move(completion));
    }
    void play() override
    {
        m_started = true;
        m_paused = false;
    }
    void pause() override { m_paused = true; }
    void stop() override
    {
        queue.clear();
        m_started = false;
        m_paused = false;
    }
    [[nodiscard]] bool isPlaying() const override { return m_started && !m_paused && !queue.empty(); }
    [[nodiscard]] std::int64_t renderedFrames() const override { return 0; }

    [[nodiscard]] bool isPaused() const { return m_paused; }

    // Returns false when nothing was queued or the node is not playing.
    bool finishHead()
    {
        if (!isPlaying())
            return false;
        Scheduled head = std::move(queue.front());
        queue.pop_front();
        head.completion();
        return true;
    }

private:
    bool m_running = false;
    bool m_started = false;
    bool m_paused = false;
    float m_rate = 1.0f;
};

} // namespace oravel::test
