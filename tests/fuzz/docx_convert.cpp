// Any bytes give a well-formed envelope: never null, never a crash, nothing
// leaked, and always a JSON object that says whether it succeeded.

#include "docx_engine.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *json = docx_convert(data, size);
    if (!json)
        __builtin_trap();
    QJsonParseError error;
    const QJsonDocument envelope = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError || !envelope.object().value(QLatin1String("ok")).isBool())
        __builtin_trap();
    docx_free_string(json);
    return 0;
}
