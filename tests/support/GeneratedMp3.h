#pragma once

#include <QString>
#include <QTemporaryDir>

namespace oravel::test {

// An MP3 that lame makes of `seconds` of a tone (440 Hz; 660 Hz on the right
// when stereo) at `sampleRate`, in a folder of its own that goes with the
// object. The path is empty when lame could not make it.
class GeneratedMp3 {
public:
    GeneratedMp3(int sampleRate, int channels, double seconds);

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QByteArray bytes() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace oravel::test
