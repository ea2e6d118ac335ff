/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target.
 * writeFileAtomically makes the temporary, and fillAndClose writes it, sets its mode, syncs and
 * closes it. The first error is carried past the steps that depend on success and reaches the
 * caller unchanged.
 */
#include "platform/files/AtomicWrite.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oravel {

namespace {

std::error_code lastError()
{
    return { errno, std::generic_category() };
}

std::expected<void, std::error_code> writeAll(int fd, QByteArrayView bytes)
{
    const char *next = bytes.data();
    qsizetype left = bytes.size();
    // write() may take fewer bytes than asked: if 4 of 10 are taken, next moves on by 4 and 6 are
    // left. Empty input skips the loop and succeeds.
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(lastError());
        }
        next += written;
        left -= written;
    }
    return {};
}

// The new file's contents, on the disk, with its final permissions; closes fd.
std::expected<void, std::error_code> fillAndClose(int fd, QByteArrayView bytes, mode_t permissions)
{
    auto written = writeAll(fd, bytes);
    if (written && ::fchmod(fd, permissions) != 0)
        written = std::unexpected(lastError());
    // The sync must come before the rename, or a crash could leave the target's name on contents
    // that never reached the disk.
    if (written && ::fdatasync(fd) != 0)
        written = std::unexpected(lastError());
    // close() can be where a network file system reports the failed write.
    if (::close(fd) != 0 && written)
        written = std::unexpected(lastError());
    return written;
}

} // namespace

std::expected<void, std::error_code> writeFileAtomically(
    const QString &path, QByteArrayView bytes, mode_t permissions)
{
    const QFileInfo target(path);
    // The same folder keeps the rename within one file system; mkostemp overwrites the X's in this
    // array, which then holds the real name.
    QByteArray temporary = QFile::encodeName(target.absolutePath() + u"/." + target.fileName() + u".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(lastError());
    auto written = fillAndClose(fd, bytes, permissions);
    if (written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        written = std::unexpected(lastError());
    if (!written)
        ::unlink(temporary.constData());
    return written;
}

} // namespace oravel
