#include "shared/handoff/SharedInboxItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace oravel {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMSecs = 978307200000;

QByteArray jsonValue(const QJsonValue &value)
{
    // QJsonObject sorts its keys, so values are encoded one by one and the
    // object is put together in the record's own order.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Absent and null read as nothing; any other non-text value spoils the record.
bool readOptionalText(const QJsonObject &object, const QString &key, std::optional<QString> &into)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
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
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue kind = object.value(QLatin1String("kind"));
    const QJsonValue createdAt = object.value(QLatin1String("createdAt"));
    if (!id.isString() || !kind.isString() || !createdAt.isDouble())
        return std::nullopt;
    SharedInboxItem item;
    item.id = id.toString();
    item.kind = kind.toString();
    item.createdAt = QDateTime::fromMSecsSinceEpoch(
        referenceDateMSecs + qRound64(createdAt.toDouble() * 1000.0), Qt::UTC);
    if (!readOptionalText(object, QStringLiteral("text"), item.text)
        || !readOptionalText(object, QStringLiteral("fileName"), item.fileName))
        return std::nullopt;
    return item;
}

} // namespace oravel
