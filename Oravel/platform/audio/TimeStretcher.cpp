#include "platform/audio/TimeStretcher.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sonic.h>

namespace oravel {

TimeStretcher::~TimeStretcher()
{
    if (m_stream)
        sonicDestroyStream(m_stream);
}

namespace {
// sonic's pitch search costs grow with the square of the sample rate. Above
// this rate it is given pairs of frames as single frames of twice the
// channels at half the rate: the same signal, with pitch periods of an even
// number of frames, found in half the time.
constexpr int kPairedAboveRate = 32000;
} // namespace

sonicStreamStruct *TimeStretcher::createStream() const
{
    sonicStreamStruct *stream
        = sonicCreateStream(m_sampleRate / m_framesPerUnit, m_channelCount * m_framesPerUnit);
    if (stream)
        sonicSetSpeed(stream, m_speed);
    return stream;
}

bool TimeStretcher::init(int sampleRate, int channelCount)
{
    if (m_stream)
        sonicDestroyStream(m_stream);
    m_sampleRate = sampleRate;
    m_channelCount = channelCount;
    m_framesPerUnit = sampleRate > kPairedAboveRate ? 2 : 1;
    m_stream = createStream();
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
        m_segments.push_back({ m_inputFrames, m_expectedOutput, m_speed });
    }
    const auto channels = static_cast<std::size_t>(m_channelCount);
    const float *samples = interleaved;
    std::size_t total = frames;
    if (!m_carry.empty()) {
        m_scratch.assign(m_carry.begin(), m_carry.end());
        m_scratch.insert(m_scratch.end(), interleaved, interleaved + frames * channels);
        m_carry.clear();
        samples = m_scratch.data();
        ++total;
    }
    const std::size_t units = total / static_cast<std::size_t>(m_framesPerUnit);
    const std::size_t used = units * static_cast<std::size_t>(m_framesPerUnit);
    m_carry.assign(samples + used * channels, samples + total * channels);
    // sonic takes a non-const pointer but only reads the samples.
    if (units > 0
        && !sonicWriteFloatToStream(m_stream, const_cast<float *>(samples), static_cast<int>(units)))
        return false;
    m_inputFrames += static_cast<std::int64_t>(frames);
    m_expectedOutput += static_cast<double>(frames) / static_cast<double>(m_speed);
    return true;
}

void TimeStretcher::flush()
{
    if (!m_stream || !hasUnflushedInput())
        return;
    if (!m_carry.empty()) {
        m_carry.resize(m_carry.size() * static_cast<std::size_t>(m_framesPerUnit), 0.0f); // pad with silence
        sonicWriteFloatToStream(m_stream, m_carry.data(), 1);
        m_carry.clear();
    }
    sonicFlushStream(m_stream);
    m_inputAtFlush = m_inputFrames;
}

std::size_t TimeStretcher::read(float *interleaved, std::size_t maxFrames)
{
    if (!m_stream || maxFrames == 0)
        return 0;
    const std::size_t units = std::min<std::size_t>(
        maxFrames / static_cast<std::size_t>(m_framesPerUnit), std::numeric_limits<int>::max());
    const int read = sonicReadFloatFromStream(m_stream, interleaved, static_cast<int>(units));
    const auto frames = static_cast<std::size_t>(read) * static_cast<std::size_t>(m_framesPerUnit);
    m_outputFrames += static_cast<std::int64_t>(frames);
    updateInputRead();
    return frames;
}

std::size_t TimeStretcher::available() const
{
    return m_stream ? static_cast<std::size_t>(sonicSamplesAvailable(m_stream))
            * static_cast<std::size_t>(m_framesPerUnit)
                    : 0;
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
        m_stream = createStream();
    }
    m_carry.clear();
    m_segments.clear();
    m_inputFrames = 0;
    m_inputAtFlush = 0;
    m_expectedOutput = 0;
    m_outputFrames = 0;
    m_inputFramesRead = 0;
}

} // namespace oravel
