#pragma once

#include "platform/files/SystemError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace oravel {

// Reads at most limit + 1 bytes of a regular file (so the caller can tell "over the limit").
// Other kinds of file (FIFOs, devices) are refused without blocking.
std::expected<QByteArray, SystemError> readBoundedFile(const QString &path, qint64 limit);

// Reads a regular file inside folder, named by a relative path: nothing when the path leaves the
// folder (lexically or through links), is not a regular file or is larger than limit.
std::optional<QByteArray> readFileInFolder(const QString &folder, const QString &relativePath, qint64 limit);

// A regular file open for reading piece by piece, giving out at most its limit: the read that
// would pass it fails, as a failed read does, so a file that grows while it is read is refused
// like one found too large.
class BoundedFileReader {
public:
    BoundedFileReader(BoundedFileReader &&other) noexcept;
    BoundedFileReader &operator=(BoundedFileReader &&other) noexcept;
    ~BoundedFileReader();

    // Refuses FIFOs and devices without blocking.
    static std::expected<BoundedFileReader, SystemError> open(const QString &path, qint64 limit);

    // Up to capacity bytes: how many were read, 0 at the end, negative on failure or past the limit.
    qsizetype read(char *buffer, qsizetype capacity);
    // The size the file had when it was opened.
    [[nodiscard]] qint64 size() const { return m_size; }

private:
    BoundedFileReader(int fd, qint64 size, qint64 limit);

    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_limit = 0;
    qint64 m_read = 0;
};

// The same checks as readFileInFolder, the file opened rather than read.
std::optional<BoundedFileReader> openFileInFolder(
    const QString &folder, const QString &relativePath, qint64 limit);

} // namespace oravel
