#include "platform/audio/TimeStretcher.h"

#include <sonic.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace oravel {

TimeStretcher::~TimeStretcher()
{
    if (m_stream)
        sonicDestroyStream(m_stream);
}

bool TimeStretcher::init(int sampleRate, int channelCount)
{
    if (m_stream)
        sonicDestroyStream(m_stream);
    m_sampleRate = sampleRate;
    m_channelCount = channelCount;
    m_stream = sonicCreateStream(sampleRate, channelCount);
    reset();
    return m_stream != nullptr;
}

void TimeStretcher::setSpeed(float speed)
{
    m_speed = speed;
}

bool TimeStretcher::write(const float *interleaved, std::size_t frames)
{
    if (!m_stream || frames == 0)
        return m_stream != nullptr;
    if (m_segments.empty() || m_segments.back().speed != m_speed) {
        sonicSetSpeed(m_stream, m_speed);
        m_segments.push_back({m_inputFrames, m_expectedOutput, m_speed});
    }
    // sonic takes a non-const pointer but only reads the samples.
    if (!sonicWriteFloatToStream(m_stream, const_cast<float *>(interleaved), static_cast<int>(frames)))
        return false;
    m_inputFrames += static_cast<std::int64_t>(frames);
    m_expectedOutput += static_cast<double>(frames) / static_cast<double>(m_speed);
    return true;
}

void TimeStretcher::flush()
{
    if (!m_stream || !hasUnflushedInput())
        return;
    sonicFlushStream(m_stream);
    m_inputAtFlush = m_inputFrames;
}

std::size_t TimeStretcher::read(float *interleaved, std::size_t maxFrames)
{
    if (!m_stream || maxFrames == 0)
        return 0;
    const int limit = static_cast<int>(std::min<std::size_t>(maxFrames, std::numeric_limits<int>::max()));
    const int frames = sonicReadFloatFromStream(m_stream, interleaved, limit);
    m_outputFrames += frames;
    updateInputRead();
    return static_cast<std::size_t>(frames);
}

std::size_t TimeStretcher::available() const
{
    return m_stream ? static_cast<std::size_t>(sonicSamplesAvailable(m_stream)) : 0;
}

void TimeStretcher::updateInputRead()
{
    // Everything written has come out after a flush: start the books afresh
    // so that rounding never accumulates.
    if (!hasUnflushedInput() && available() == 0) {
        m_inputFramesRead = m_inputFrames;
        m_expectedOutput = static_cast<double>(m_outputFrames);
        m_segments.clear();
        return;
    }
    const auto output = static_cast<double>(m_outputFrames);
    while (m_segments.size() > 1 && m_segments[1].outputStart <= output)
        m_segments.pop_front();
    if (m_segments.empty())
        return;
    const Segment &segment = m_segments.front();
    const auto input = segment.inputStart
        + static_cast<std::int64_t>(std::floor((output - segment.outputStart) * segment.speed));
    m_inputFramesRead = std::clamp(input, m_inputFramesRead, m_inputFrames);
}

void TimeStretcher::reset()
{
    if (m_stream) {
        sonicDestroyStream(m_stream);
        m_stream = sonicCreateStream(m_sampleRate, m_channelCount);
        if (m_stream)
            sonicSetSpeed(m_stream, m_speed);
    }
    m_segments.clear();
    m_inputFrames = 0;
    m_inputAtFlush = 0;
    m_expectedOutput = 0;
    m_outputFrames = 0;
    m_inputFramesRead = 0;
}

} // namespace oravel
