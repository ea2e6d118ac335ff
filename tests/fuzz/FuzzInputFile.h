#pragma once

// For readers that only take a path: each input is written over one file in a
// temporary folder that lives as long as the fuzzer.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace oravel::fuzz {

inline QString writeInputFile(const uint8_t *data, size_t size, const QString &fileName)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(fileName);
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size))
            != static_cast<qint64>(size))
        std::abort();
    return path;
}

} // namespace oravel::fuzz
