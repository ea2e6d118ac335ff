#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace oravel::bench {

// An MP3 of `seconds` seconds of 24 kHz mono speech: the one-second fixture
// repeated, each copy without its first (tag) frame so that no tag
// announces a shorter file. Removed with the object.
class RepeatedMp3 {
public:
    explicit RepeatedMp3(int seconds)
    {
        // An absolute path: __FILE__ is relative to the build folder under ccache.
        QFile input(QStringLiteral(ORAVEL_TEST_DATA "/audio/mono-24k.mp3"));
        if (!input.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = input.readAll();
        // MPEG-2 layer III: 72 x bitrate / sample rate bytes, plus padding.
        const auto header = [&](int i) { return static_cast<unsigned char>(bytes.at(i)); };
        const int bitrates[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
        const int bitrate = bitrates[header(2) >> 4 & 0x0f] * 1000;
        const int tagFrame = 72 * bitrate / 24000 + (header(2) >> 1 & 1);
        const QByteArray frames = bytes.mid(tagFrame);
        QFile output(m_dir.filePath(QStringLiteral("repeated.mp3")));
        if (!output.open(QIODevice::WriteOnly))
            return;
        for (int i = 0; i < seconds; ++i)
            output.write(frames);
        m_path = output.fileName();
    }
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QByteArray bytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace oravel::bench
