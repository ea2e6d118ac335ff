#include "platform/files/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace oravel {

namespace {

constexpr qint64 readChunk = 1'048'576;

// A regular file opened for reading, with its size; the caller closes it.
struct OpenedFile {
    int fd = -1;
    qint64 size = 0;
};

std::expected<OpenedFile, SystemError> openRegularFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(SystemError::fileRead(errno));
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(SystemError::fileRead(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(SystemError::of(FileErrorCode::readUnknown));
    }
    return OpenedFile { fd, static_cast<qint64>(info.st_size) };
}

// The read, retried when a signal interrupts it.
ssize_t readSome(int fd, char *buffer, qint64 want)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size_t(want));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// The real path of a file named relative to folder, when it stays inside the folder (also after
// links are resolved) and is not known to be larger than limit.
std::optional<QString> pathInFolder(const QString &folder, const QString &relativePath, qint64 limit)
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
    return realPath;
}

} // namespace

std::expected<QByteArray, SystemError> readBoundedFile(const QString &path, qint64 limit)
{
    // The one byte past the limit is read, never more.
    auto file = BoundedFileReader::open(path, limit + 1);
    if (!file)
        return std::unexpected(file.error());
    QByteArray data;
    while (data.size() <= limit) {
        const qint64 want = std::min(limit + 1 - data.size(), readChunk);
        const qsizetype start = data.size();
        data.resize(start + want);
        const qsizetype got = file->read(data.data() + start, want);
        if (got < 0)
            return std::unexpected(SystemError::fileRead(errno));
        data.resize(start + got);
        if (got == 0)
            break;
    }
    return data;
}

std::optional<QByteArray> readFileInFolder(const QString &folder, const QString &relativePath, qint64 limit)
{
    const auto path = pathInFolder(folder, relativePath, limit);
    if (!path)
        return std::nullopt;
    auto data = readBoundedFile(*path, limit);
    if (!data || data->size() > limit)
        return std::nullopt;
    return std::move(*data);
}

BoundedFileReader::BoundedFileReader(int fd, qint64 size, qint64 limit)
    : m_fd(fd)
    , m_size(size)
    , m_limit(limit)
{
}

BoundedFileReader::BoundedFileReader(BoundedFileReader &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
    , m_limit(other.m_limit)
    , m_read(other.m_read)
{
}

BoundedFileReader &BoundedFileReader::operator=(BoundedFileReader &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_limit = other.m_limit;
        m_read = other.m_read;
    }
    return *this;
}

BoundedFileReader::~BoundedFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::expected<BoundedFileReader, SystemError> BoundedFileReader::open(const QString &path, qint64 limit)
{
    const auto file = openRegularFile(path);
    if (!file)
        return std::unexpected(file.error());
    return BoundedFileReader(file->fd, file->size, limit);
}

qsizetype BoundedFileReader::read(char *buffer, qsizetype capacity)
{
    // One byte more than the limit allows tells a file past it.
    const qint64 want = std::min<qint64>(capacity, m_limit + 1 - m_read);
    if (want <= 0)
        return -1;
    const ssize_t got = readSome(m_fd, buffer, want);
    if (got < 0)
        return -1;
    m_read += got;
    if (m_read > m_limit)
        return -1;
    return static_cast<qsizetype>(got);
}

std::optional<BoundedFileReader> openFileInFolder(
    const QString &folder, const QString &relativePath, qint64 limit)
{
    const auto path = pathInFolder(folder, relativePath, limit);
    if (!path)
        return std::nullopt;
    auto file = BoundedFileReader::open(*path, limit);
    if (!file)
        return std::nullopt;
    return std::move(*file);
}

} // namespace oravel
