#pragma once

#include <QByteArray>
#include <QFile>

namespace oravel::test {

// The bytes this process has read through read(2) and its kin so far ("rchar"),
// or -1: a test of "refused unread" compares it before and after.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    }
    return -1;
}

} // namespace oravel::test
