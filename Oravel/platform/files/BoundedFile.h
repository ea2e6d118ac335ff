#pragma once

#include "platform/files/SystemError.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace oravel {

// Reads at most limit + 1 bytes of a regular file (so the caller can tell "over the limit").
// Other kinds of file (FIFOs, devices) are refused without blocking.
std::expected<QByteArray, SystemError> readBoundedFile(const QString &path, qint64 limit);

} // namespace oravel
