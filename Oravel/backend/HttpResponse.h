#pragma once

#include "backend/BackendFailure.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>
#include <optional>
#include <utility>

namespace oravel {

// The head of an HTTP reply: what is known before the body arrives.
struct HttpResponseHead {
    QUrl url;
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // Header lookup ignoring the case of the name.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
    [[nodiscard]] bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

// Bytes as a coroutine result. (A bare QByteArray in std::expected inside a
// QCoro task does not compile with libstdc++ 12: QByteArray converts from
// nullptr, which sends the task's own assertion into a recursive operator==.)
struct Bytes {
    QByteArray data;
};

// The body of a reply as it arrives: each next() gives the next piece (never
// empty), an empty piece at the end, or the failure that cut it short.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual QCoro::Task<BackendResult<Bytes>> next() = 0;
};

} // namespace oravel
