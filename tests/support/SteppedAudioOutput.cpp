/*
 * Plays the null sink against a clock held in a shared State, so a test decides when audio time
 * passes. The sink, on the audio thread, reads the clock and adds up the frames it has written;
 * the test side moves the clock and waits for that total to reach m_expected. The order within a
 * step matters: wait for a full buffer, move time, wait for the refill, then deliver main-thread
 * events.
 */
#include "support/SteppedAudioOutput.h"

#include "platform/audio/NullAudioSink.h"
#include "platform/audio/OutputBuffering.h"
#include "platform/audio/PlaybackAudioFormat.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <thread>

namespace oravel::test {

namespace {
// The frames one step plays, rounded down: at a rate of 48000 a step of 0.05 s would give 2400.
const std::size_t kStepFrames = static_cast<std::size_t>(PlaybackAudioFormat::canonical().sampleRate
    * std::chrono::duration<double>(SteppedAudioOutput::kStep).count());
static_assert(std::chrono::duration<double>(SteppedAudioOutput::kStep).count() <= kOutputBufferSeconds);
} // namespace

class SteppedAudioOutput::Sink final : public AudioSink {
public:
    explicit Sink(std::shared_ptr<State> state)
        : m_state(state)
        , m_output([state] {
            return std::chrono::steady_clock::time_point(
                std::chrono::steady_clock::duration(state->now.load()));
        })
    {
    }

    std::expected<void, AudioEngineError> open(AudioFormat format) override { return m_output.open(format); }
    std::size_t writableFrames() override { return m_output.writableFrames(); }
    std::size_t bufferedFrames() override { return m_output.bufferedFrames(); }
    void write(const float *interleaved, std::size_t frames) override
    {
        // Counted only after the write, so a total seen by caughtUp() never includes frames still
        // on their way in.
        m_output.write(interleaved, frames);
        m_state->written += frames;
    }

private:
    std::shared_ptr<State> m_state;
    NullAudioSink m_output;
};

SteppedAudioOutput::SteppedAudioOutput()
    : m_expected(outputBufferFrames(PlaybackAudioFormat::canonical()))
{
}

AudioSinkFactory SteppedAudioOutput::factory() const
{
    // Captures the state and not this, so a sink may outlive the object that made its factory.
    return [state = m_state] { return std::make_unique<Sink>(state); };
}

bool SteppedAudioOutput::caughtUp() const
{
    // The audio thread needs nothing of the main thread's to write.
    for (QDeadlineTimer deadline(5000); m_state->written.load() < m_expected;) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

bool SteppedAudioOutput::step()
{
    // Time moved while the buffer is not yet full would be lost, not heard.
    if (!caughtUp())
        return false;
    m_state->now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(kStep).count();
    m_expected += kStepFrames;
    const bool done = caughtUp();
    QCoreApplication::processEvents();
    return done;
}

bool SteppedAudioOutput::advance(std::chrono::milliseconds by)
{
    // Rounds up to whole steps: 120 ms runs at 0, 50 and 100, moving time by 150 ms.
    for (auto moved = std::chrono::milliseconds(0); moved < by; moved += kStep) {
        if (!step())
            return false;
    }
    return true;
}

bool SteppedAudioOutput::advanceUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    // The condition is asked before the first step, so one that already holds moves no time, and
    // once more when the limit is reached.
    for (auto moved = std::chrono::milliseconds(0); !condition(); moved += kStep) {
        if (moved >= limit || !step())
            return false;
    }
    return true;
}

} // namespace oravel::test
