// Reads arbitrary bytes as a stored "session.json"; a reading that decodes must
// encode again and decode to an equal reading.
#include "model/ListeningSession.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const auto session = oravel::fromJson<oravel::ListeningSession>(document.object());
    if (!session)
        return 0;
    const auto object = oravel::toJson(*session);
    if (!object)
        std::abort();
    const QByteArray stored = QJsonDocument(*object).toJson(QJsonDocument::Compact);
    const auto again = oravel::fromJson<oravel::ListeningSession>(QJsonDocument::fromJson(stored).object());
    if (!again || !(*again == *session))
        std::abort();
    return 0;
}
