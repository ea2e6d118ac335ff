/*
 * Takes audio without playing it: open builds a pacer from the sample rate and buffer size, and
 * the other methods only exchange frame counts with it. They dereference the pacer unchecked, so
 * open must come first.
 */
#include "platform/audio/NullAudioSink.h"

#include "platform/audio/OutputBuffering.h"

namespace oravel {

NullAudioSink::NullAudioSink(RealtimePacer::Clock clock)
    : m_clock(std::move(clock))
{
}

std::expected<void, AudioEngineError> NullAudioSink::open(AudioFormat format)
{
    m_pacer.emplace(format.sampleRate, outputBufferFrames(format), m_clock);
    return {};
}

std::size_t NullAudioSink::writableFrames()
{
    return m_pacer->writableFrames();
}

std::size_t NullAudioSink::bufferedFrames()
{
    return m_pacer->bufferedFrames();
}

void NullAudioSink::write(const float *, std::size_t frames)
{
    m_pacer->wrote(frames);
}

} // namespace oravel
