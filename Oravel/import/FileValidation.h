#pragma once

#include "model/ImportFailure.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace oravel {

// The pre-check of every imported file: supported extension, not a folder, Word and image
// files within the size limit. Reads metadata only.
ImportResult<void> validateImportFile(const QUrl &url);

// The bytes of an image file of at most 25 MiB.
ImportResult<QByteArray> readImageFile(const QUrl &url);

// Reads a regular file inside folder, named by a relative path: nothing when the path leaves the
// folder (lexically or through links), is not a regular file or is larger than limit.
std::optional<QByteArray> readFileInFolder(const QString &folder, const QString &relativePath, qint64 limit);

} // namespace oravel
