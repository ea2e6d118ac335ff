#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace oravel::test {

// Every entry below a folder with its size, and the folder's own mode: equal
// before and after when nothing was written, removed or re-moded there.
inline QStringList folderSnapshot(const QString &root)
{
    struct stat status { };
    const int mode
        = ::stat(QFile::encodeName(root).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    QStringList entries { QString::number(mode, 8) };
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << QDir(root).relativeFilePath(it.filePath()) + u' ' + QString::number(it.fileInfo().size());
    }
    entries.sort();
    return entries;
}

} // namespace oravel::test
