#include "platform/audio/RealtimePacer.h"

#include <algorithm>

namespace oravel {

RealtimePacer::RealtimePacer(double sampleRate, std::size_t capacityFrames, Clock clock)
    : m_sampleRate(sampleRate)
    , m_capacity(capacityFrames)
    , m_clock(std::move(clock))
    , m_last(m_clock())
{
}

void RealtimePacer::consume()
{
    const auto now = m_clock();
    const double elapsed = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    m_buffered = std::max(0.0, m_buffered - elapsed * m_sampleRate);
}

std::size_t RealtimePacer::writableFrames()
{
    consume();
    return m_capacity - std::min(m_capacity, bufferedFrames());
}

std::size_t RealtimePacer::bufferedFrames()
{
    return static_cast<std::size_t>(m_buffered + 0.5);
}

void RealtimePacer::wrote(std::size_t frames)
{
    consume();
    m_buffered += static_cast<double>(frames);
}

} // namespace oravel
