#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace oravel::test {

inline QString audioFixture(const char *name)
{
    return QStringLiteral(ORAVEL_TEST_DATA "/audio/") + QLatin1String(name);
}

inline QByteArray audioFixtureBytes(const char *name)
{
    QFile file(audioFixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` as "slot.mp3" in `dir`; its path, empty when it could not.
inline QString writtenSlotFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("slot.mp3"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace oravel::test
