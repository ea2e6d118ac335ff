#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace oravel::test {

// A JWT whose payload is `payload` (unsigned: the program never checks signatures).
inline QString jwt(const QByteArray &payload)
{
    const auto piece = [](const QByteArray &bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return piece("{\"alg\":\"none\"}") + QLatin1Char('.') + piece(payload) + QStringLiteral(".sig");
}

inline QString tokenExpiringIn(qint64 seconds, const QByteArray &extra = {})
{
    const qint64 exp = QDateTime::currentSecsSinceEpoch() + seconds;
    return jwt("{\"exp\":" + QByteArray::number(exp) + extra + "}");
}

} // namespace oravel::test
