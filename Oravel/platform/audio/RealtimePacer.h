#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace oravel {

// Plays the part of a sound card for sinks without one: frames written are
// consumed at the sample rate of the wall clock, from a buffer of fixed size.
// When writing falls behind, the missed time is not made up. No Qt.
class RealtimePacer {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RealtimePacer(
        double sampleRate, std::size_t capacityFrames, Clock clock = std::chrono::steady_clock::now);

    [[nodiscard]] std::size_t writableFrames();
    [[nodiscard]] std::size_t bufferedFrames();
    void wrote(std::size_t frames);

private:
    void consume();

    double m_sampleRate;
    std::size_t m_capacity;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_last;
    double m_buffered = 0;
};

} // namespace oravel
