/*
 * Looks a header up by a linear scan; where a name repeats, the first wins.
 */
#include "backend/HttpResponse.h"

namespace oravel {

std::optional<QByteArray> HttpResponseHead::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace oravel
