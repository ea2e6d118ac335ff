#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cstdlib>
#include <vector>

namespace oravel::test {

// The lengths, in milliseconds, of the quiet stretches between sounds in a
// 16-bit PCM WAV recording: runs of frames whose every sample stays below
// `threshold` (of full scale) for at least `minimumMs`. The quiet before the
// first sound and after the last one does not count.
inline std::vector<double> quietGapsInWav(const QString &path, double threshold = 0.01, double minimumMs = 30)
{
    constexpr qsizetype headerBytes = 44;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < headerBytes)
        return {};
    const int channels = qFromLittleEndian<quint16>(bytes.constData() + 22);
    const double rate = qFromLittleEndian<quint32>(bytes.constData() + 24);
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData() + headerBytes);
    const qsizetype frames = (bytes.size() - headerBytes) / (2 * channels);
    const int limit = static_cast<int>(threshold * 32767);

    std::vector<double> gaps;
    bool heardSound = false;
    qsizetype quietFrames = 0;
    for (qsizetype frame = 0; frame < frames; ++frame) {
        bool loud = false;
        for (int channel = 0; channel < channels; ++channel)
            loud = loud || std::abs(int(qFromLittleEndian(samples[frame * channels + channel]))) > limit;
        if (!loud) {
            ++quietFrames;
            continue;
        }
        const double quietMs = 1000.0 * static_cast<double>(quietFrames) / rate;
        if (heardSound && quietMs >= minimumMs)
            gaps.push_back(quietMs);
        heardSound = true;
        quietFrames = 0;
    }
    return gaps;
}

} // namespace oravel::test
