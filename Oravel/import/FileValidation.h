#pragma once

#include "import/ImportableFileTypes.h"
#include "model/ImportFailure.h"
#include "platform/files/BoundedFile.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace oravel {

// The pre-check of every imported file: supported extension, not a folder, Word and image
// files within the size limit. Reads metadata only. Gives what the file is read as.
ImportResult<ImportableFileTypes::FileKind> validateImportFile(const QUrl &url);

// The bytes of an image file of at most 25 MiB.
ImportResult<QByteArray> readImageFile(const QUrl &url);

} // namespace oravel
