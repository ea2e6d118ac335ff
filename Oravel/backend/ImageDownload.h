#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace oravel::ImageDownload {

// The same cap as image files and images inside documents.
inline constexpr qint64 maximumBytes = 26'214'400;
inline constexpr std::chrono::milliseconds timeout { 20000 };

// The bytes of an image's "http" or "https" address; nothing for any other
// address, a failed transfer, a status outside 2xx, an empty body or one over
// maximumBytes (the transfer stops as soon as it is). Redirects are followed
// only on the same origin or to "https". Main thread.
QCoro::Task<std::optional<QByteArray>> fetch(QNetworkAccessManager &network, QString src);

} // namespace oravel::ImageDownload
