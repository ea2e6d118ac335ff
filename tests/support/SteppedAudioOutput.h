#pragma once

#include "platform/audio/AudioSink.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace oravel::test {

// The null output on a clock that moves only when the test moves it. Each
// step waits until the audio thread has filled again the room the step made,
// so that what the graph has heard by then is settled: a test can show that
// something did not happen without sleeping through a guess of how long it
// might take. One graph per output.
class SteppedAudioOutput {
public:
    // What the output holds: a longer step would lose time instead of
    // letting it be heard.
    static constexpr std::chrono::milliseconds kStep { 50 };

    SteppedAudioOutput();

    [[nodiscard]] AudioSinkFactory factory() const;
    // Moves time on by `by`, in whole steps; false when the audio thread did
    // not keep up within seconds.
    [[nodiscard]] bool advance(std::chrono::milliseconds by);
    // Steps until `condition` holds (main-thread events delivered after each
    // step); false when it still does not after `limit` of the output's time.
    [[nodiscard]] bool advanceUntil(
        const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    struct State {
        std::atomic<std::chrono::steady_clock::rep> now { 0 };
        std::atomic<std::size_t> written { 0 };
    };
    class Sink;

    [[nodiscard]] bool caughtUp() const;
    [[nodiscard]] bool step();

    std::shared_ptr<State> m_state = std::make_shared<State>();
    // Frames written once the audio thread has caught up: first the whole
    // output buffer, then a step's worth each step.
    std::size_t m_expected;
};

} // namespace oravel::test
