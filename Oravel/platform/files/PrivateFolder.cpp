/*
 * Creates folders that only their owner can enter, and narrows the access of existing ones. Both
 * functions judge a path by its lstat result before changing anything, and report failures as
 * errno values.
 */
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace oravel {

namespace {

std::error_code errorOf(int error)
{
    return { error, std::generic_category() };
}

std::expected<struct stat, std::error_code> linkStatus(const QByteArray &path)
{
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0)
        return std::unexpected(errorOf(errno));
    return info;
}

} // namespace

std::expected<void, std::error_code> makePrivateFolder(const QString &path)
{
    // Cleaning also drops a trailing slash, with which lstat would follow a link instead of
    // reporting it.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray encoded = QFile::encodeName(clean);
    // An existing folder is accepted with the mode it has. When lstat fails for whatever reason,
    // creation is tried and reports its own error.
    if (const auto info = linkStatus(encoded)) {
        if (S_ISLNK(info->st_mode))
            return std::unexpected(errorOf(ELOOP));
        if (!S_ISDIR(info->st_mode))
            return std::unexpected(errorOf(ENOTDIR));
        return {};
    }
    const QString parent = QFileInfo(clean).path();
    // The root is its own parent, which ends the recursion. For /a/b/c with only /a present, the
    // call for /a/b runs first, then c is made.
    if (parent != clean) {
        // Folders above may be links (a home on another disk); only the last one may not.
        if (!QFileInfo(parent).isDir()) {
            if (auto made = makePrivateFolder(parent); !made)
                return made;
        }
    }
    // EEXIST passes because another process may have made the folder since the first look; the
    // second lstat decides what is there.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(errorOf(errno));
    const auto info = linkStatus(encoded);
    if (!info)
        return std::unexpected(info.error());
    if (!S_ISDIR(info->st_mode))
        return std::unexpected(errorOf(S_ISLNK(info->st_mode) ? ELOOP : ENOTDIR));
    return {};
}

std::expected<void, std::error_code> restrictToOwner(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    const auto info = linkStatus(encoded);
    if (!info)
        return std::unexpected(info.error());
    if (!S_ISDIR(info->st_mode))
        return std::unexpected(errorOf(ENOTDIR));
    if (info->st_uid != ::geteuid())
        return std::unexpected(errorOf(EPERM));
    if ((info->st_mode & 077) == 0)
        return {};
    // Keeps the owner's and the special bits and adds full owner access: 0755 becomes 0700, 02750
    // becomes 02700.
    if (::chmod(encoded.constData(), (info->st_mode & 07700) | 0700) != 0)
        return std::unexpected(errorOf(errno));
    return {};
}

} // namespace oravel
