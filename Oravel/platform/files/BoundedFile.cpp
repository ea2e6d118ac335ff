#include "platform/files/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oravel {

namespace {

constexpr qint64 readChunk = 1'048'576;

// Closes the descriptor on every path.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::expected<QByteArray, SystemError> readBoundedFile(const QString &path, qint64 limit)
{
    FileDescriptor file {::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return std::unexpected(SystemError::fileRead(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return std::unexpected(SystemError::fileRead(errno));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(SystemError::of(FileErrorCode::readUnknown));
    QByteArray data;
    while (data.size() <= limit) {
        const qint64 want = std::min(limit + 1 - data.size(), readChunk);
        const qsizetype start = data.size();
        data.resize(start + want);
        const ssize_t got = ::read(file.fd, data.data() + start, size_t(want));
        if (got < 0) {
            if (errno == EINTR) {
                data.resize(start);
                continue;
            }
            return std::unexpected(SystemError::fileRead(errno));
        }
        data.resize(start + got);
        if (got == 0)
            break;
    }
    return data;
}

std::optional<QByteArray> readFileInFolder(const QString &folder, const QString &relativePath, qint64 limit)
{
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath))
        return std::nullopt;
    const QString root = QDir::cleanPath(folder);
    const QString joined = QDir::cleanPath(root + u'/' + relativePath);
    if (!joined.startsWith(root + u'/'))
        return std::nullopt;
    // The same test after links are resolved, so a link cannot point outside.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realPath = QFileInfo(joined).canonicalFilePath();
    const QString prefix = realRoot.endsWith(u'/') ? realRoot : realRoot + u'/';
    if (realRoot.isEmpty() || realPath.isEmpty() || !realPath.startsWith(prefix))
        return std::nullopt;
    // A file known to be too large is not read at all.
    if (QFileInfo(realPath).size() > limit)
        return std::nullopt;
    auto data = readBoundedFile(realPath, limit);
    if (!data || data->size() > limit)
        return std::nullopt;
    return std::move(*data);
}

} // namespace oravel
