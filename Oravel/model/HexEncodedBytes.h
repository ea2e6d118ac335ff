#pragma once

#include <QByteArray>
#include <QStringList>

namespace oravel {

// One two-digit lower-case hex string per byte of a digest, in digest order.
QStringList hexEncodedBytes(const QByteArray &digest);

} // namespace oravel
