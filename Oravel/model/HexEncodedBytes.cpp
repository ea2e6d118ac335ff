/*
 * Encodes each byte separately, so a digest of bytes 0x0a and 0xff becomes "0a", "ff".
 */
#include "model/HexEncodedBytes.h"

namespace oravel {

QStringList hexEncodedBytes(const QByteArray &digest)
{
    QStringList hex;
    hex.reserve(digest.size());
    for (const char byte : digest)
        hex.append(QString::fromLatin1(QByteArray(1, byte).toHex()));
    return hex;
}

} // namespace oravel
