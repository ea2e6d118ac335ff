#include "shared/handoff/SharedInboxItem.h"

#include "shared/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace oravel {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMSecs = 978307200000;

QByteArray jsonValue(const QJsonValue &value)
{
    // QJsonObject sorts its keys, so values are encoded one by one and the
    // object is put together in the record's own order.
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray SharedInboxItem::toJson() const
{
    const double seconds = static_cast<double>(createdAt.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
    QByteArray json = "{\"id\":" + jsonValue(id) + ",\"kind\":" + jsonValue(kind);
    if (text)
        json += ",\"text\":" + jsonValue(*text);
    if (fileName)
        json += ",\"fileName\":" + jsonValue(*fileName);
    json += ",\"createdAt\":" + jsonValue(seconds) + '}';
    return json;
}

std::optional<SharedInboxItem> SharedInboxItem::fromJson(const QByteArray &json)
{
    const auto object = strictjson::parseObject(json);
    if (!object)
        return std::nullopt;
    const auto id = strictjson::stringIfPresent(*object, QLatin1StringView("id"));
    const auto kind = strictjson::stringIfPresent(*object, QLatin1StringView("kind"));
    const auto createdAt = strictjson::numberIfPresent(*object, QLatin1StringView("createdAt"));
    if (!id || !kind || !createdAt)
        return std::nullopt;
    // Absent and null read as nothing; any other non-text value spoils the record.
    const auto text = strictjson::optionalString(*object, QLatin1StringView("text"));
    const auto fileName = strictjson::optionalString(*object, QLatin1StringView("fileName"));
    if (!text || !fileName)
        return std::nullopt;
    SharedInboxItem item;
    item.id = *id;
    item.kind = *kind;
    item.createdAt
        = QDateTime::fromMSecsSinceEpoch(referenceDateMSecs + qRound64(*createdAt * 1000.0), Qt::UTC);
    item.text = *text;
    item.fileName = *fileName;
    return item;
}

} // namespace oravel
