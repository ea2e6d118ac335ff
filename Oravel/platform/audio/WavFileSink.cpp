#include "platform/audio/WavFileSink.h"

#include "platform/audio/OutputBuffering.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <vector>

namespace oravel {

namespace {
constexpr int kBytesPerSample = 2;
constexpr qint64 kHeaderBytes = 44;

template <typename T> void appendLittle(QByteArray &bytes, T value)
{
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}
} // namespace

WavFileSink::WavFileSink(QString path)
    : m_file(std::move(path))
{
}

std::expected<void, AudioEngineError> WavFileSink::open(AudioFormat format)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::unexpected(AudioEngineError::outputFailed);
    m_format = format;
    m_pacer.emplace(format.sampleRate, outputBufferFrames(format));
    writeHeader();
    return {};
}

std::size_t WavFileSink::writableFrames()
{
    return m_pacer->writableFrames();
}

std::size_t WavFileSink::bufferedFrames()
{
    return m_pacer->bufferedFrames();
}

void WavFileSink::write(const float *interleaved, std::size_t frames)
{
    const std::size_t samples = frames * static_cast<std::size_t>(m_format.channelCount);
    std::vector<qint16> pcm(samples);
    for (std::size_t i = 0; i < samples; ++i)
        pcm[i] = qToLittleEndian(
            static_cast<qint16>(std::lround(std::clamp(interleaved[i], -1.0f, 1.0f) * 32767)));
    m_file.seek(kHeaderBytes + static_cast<qint64>(m_dataBytes));
    m_file.write(reinterpret_cast<const char *>(pcm.data()), static_cast<qint64>(samples * kBytesPerSample));
    m_dataBytes += samples * kBytesPerSample;
    writeHeader();
    m_pacer->wrote(frames);
}

void WavFileSink::writeHeader()
{
    const auto channels = static_cast<quint16>(m_format.channelCount);
    const auto rate = static_cast<quint32>(m_format.sampleRate);
    QByteArray header("RIFF");
    appendLittle<quint32>(header, static_cast<quint32>(36 + m_dataBytes));
    header.append("WAVEfmt ");
    appendLittle<quint32>(header, 16);
    appendLittle<quint16>(header, 1); // integer PCM
    appendLittle<quint16>(header, channels);
    appendLittle<quint32>(header, rate);
    appendLittle<quint32>(header, rate * channels * kBytesPerSample);
    appendLittle<quint16>(header, static_cast<quint16>(channels * kBytesPerSample));
    appendLittle<quint16>(header, 8 * kBytesPerSample);
    header.append("data");
    appendLittle<quint32>(header, static_cast<quint32>(m_dataBytes));
    m_file.seek(0);
    m_file.write(header);
    m_file.flush();
}

} // namespace oravel
