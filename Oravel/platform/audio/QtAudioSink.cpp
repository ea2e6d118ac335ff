#include "platform/audio/QtAudioSink.h"

#include "platform/audio/OutputBuffering.h"

#include <QAudioSink>
#include <QIODevice>

namespace oravel {

QtAudioSink::QtAudioSink(QAudioDevice device)
    : m_device(std::move(device))
{
}

QtAudioSink::~QtAudioSink()
{
    if (m_sink)
        m_sink->stop();
}

std::expected<void, AudioEngineError> QtAudioSink::open(AudioFormat format)
{
    if (m_device.isNull())
        return std::unexpected(AudioEngineError::noOutputDevice);
    QAudioFormat audioFormat;
    audioFormat.setSampleRate(static_cast<int>(format.sampleRate));
    audioFormat.setChannelCount(format.channelCount);
    audioFormat.setSampleFormat(QAudioFormat::Float);
    if (!m_device.isFormatSupported(audioFormat))
        return std::unexpected(AudioEngineError::outputFailed);
    m_bytesPerFrame = static_cast<std::size_t>(audioFormat.bytesPerFrame());
    m_sink = std::make_unique<QAudioSink>(m_device, audioFormat);
    m_sink->setBufferSize(static_cast<qsizetype>(outputBufferFrames(format) * m_bytesPerFrame));
    m_io = m_sink->start();
    if (!m_io || m_sink->error() != QAudio::NoError)
        return std::unexpected(AudioEngineError::outputFailed);
    return {};
}

std::size_t QtAudioSink::writableFrames()
{
    return static_cast<std::size_t>(m_sink->bytesFree()) / m_bytesPerFrame;
}

std::size_t QtAudioSink::bufferedFrames()
{
    const qsizetype buffered = m_sink->bufferSize() - m_sink->bytesFree();
    return buffered > 0 ? static_cast<std::size_t>(buffered) / m_bytesPerFrame : 0;
}

void QtAudioSink::write(const float *interleaved, std::size_t frames)
{
    m_io->write(reinterpret_cast<const char *>(interleaved), static_cast<qint64>(frames * m_bytesPerFrame));
}

} // namespace oravel
