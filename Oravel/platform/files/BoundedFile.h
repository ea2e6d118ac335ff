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

} // namespace oravel
