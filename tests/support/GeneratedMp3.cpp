#include "GeneratedMp3.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace oravel::test {
namespace {

template <typename T> void appendLittle(QByteArray &bytes, T value)
{
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

// 16-bit PCM WAV of the tone, half of full scale.
QByteArray toneWav(int sampleRate, int channels, double seconds)
{
    const auto frames = static_cast<quint32>(std::lround(seconds * sampleRate));
    const quint32 dataBytes = frames * static_cast<quint32>(channels) * 2;
    QByteArray wav("RIFF");
    appendLittle<quint32>(wav, 36 + dataBytes);
    wav.append("WAVEfmt ");
    appendLittle<quint32>(wav, 16);
    appendLittle<quint16>(wav, 1);
    appendLittle<quint16>(wav, static_cast<quint16>(channels));
    appendLittle<quint32>(wav, static_cast<quint32>(sampleRate));
    appendLittle<quint32>(wav, static_cast<quint32>(sampleRate * channels * 2));
    appendLittle<quint16>(wav, static_cast<quint16>(channels * 2));
    appendLittle<quint16>(wav, 16);
    wav.append("data");
    appendLittle<quint32>(wav, dataBytes);
    wav.reserve(wav.size() + static_cast<qsizetype>(dataBytes));
    for (quint32 frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel) {
            const double hertz = channel == 0 ? 440 : 660;
            const double value = 0.5 * std::sin(2 * std::numbers::pi * hertz * frame / sampleRate);
            appendLittle<qint16>(wav, static_cast<qint16>(std::lround(value * 32767)));
        }
    return wav;
}

} // namespace

GeneratedMp3::GeneratedMp3(int sampleRate, int channels, double seconds)
{
    const QString wav = m_dir.filePath(QStringLiteral("tone.wav"));
    QFile file(wav);
    if (!file.open(QIODevice::WriteOnly) || file.write(toneWav(sampleRate, channels, seconds)) < 0)
        return;
    file.close();
    const QString mp3 = m_dir.filePath(QStringLiteral("tone.mp3"));
    // At the input's own rate: lame would otherwise choose a lower one for the bitrate.
    QProcess lame;
    lame.start(QStringLiteral("lame"),
        { QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("--resample"),
            QString::number(sampleRate / 1000.0), wav, mp3 });
    if (lame.waitForFinished(120000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0)
        m_path = mp3;
}

QByteArray GeneratedMp3::bytes() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace oravel::test
