#include "shared/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace oravel::strictjson {
namespace {

template <typename T, typename Convert>
Member<T> member(
    const QJsonObject &object, QLatin1StringView key, bool (QJsonValue::*isType)() const, Convert convert)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!(value.*isType)())
        return std::unexpected(Invalid {});
    return convert(value);
}

std::optional<QStringList> toStringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

} // namespace

Member<QString> optionalString(const QJsonObject &object, QLatin1StringView key)
{
    return member<QString>(
        object, key, &QJsonValue::isString, [](const QJsonValue &v) { return v.toString(); });
}

Member<bool> optionalBool(const QJsonObject &object, QLatin1StringView key)
{
    return member<bool>(object, key, &QJsonValue::isBool, [](const QJsonValue &v) { return v.toBool(); });
}

Member<double> optionalNumber(const QJsonObject &object, QLatin1StringView key)
{
    return member<double>(
        object, key, &QJsonValue::isDouble, [](const QJsonValue &v) { return v.toDouble(); });
}

Member<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key)
{
    auto number = optionalNumber(object, key);
    if (!number || !*number)
        return number ? Member<qint64>(std::nullopt) : std::unexpected(Invalid {});
    const double value = **number;
    // 2^63 itself does not fit.
    if (std::trunc(value) != value || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        return std::unexpected(Invalid {});
    return static_cast<qint64>(value);
}

Member<QStringList> optionalStringArray(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    auto list = toStringList(value);
    if (!list)
        return std::unexpected(Invalid {});
    return list;
}

Member<QJsonObject> optionalObject(const QJsonObject &object, QLatin1StringView key)
{
    return member<QJsonObject>(
        object, key, &QJsonValue::isObject, [](const QJsonValue &v) { return v.toObject(); });
}

std::optional<QString> stringIfPresent(const QJsonObject &object, QLatin1StringView key)
{
    return optionalString(object, key).value_or(std::nullopt);
}

std::optional<QStringList> stringArrayIfPresent(const QJsonObject &object, QLatin1StringView key)
{
    return toStringList(object.value(key));
}

std::optional<double> numberIfPresent(const QJsonObject &object, QLatin1StringView key)
{
    return optionalNumber(object, key).value_or(std::nullopt);
}

std::optional<QString> nonEmptyStringIfPresent(const QJsonObject &object, QLatin1StringView key)
{
    auto text = stringIfPresent(object, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    auto object = parseObjectReporting(bytes);
    if (!object)
        return std::nullopt;
    return *std::move(object);
}

std::expected<QJsonObject, QJsonParseError> parseObjectReporting(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(error);
    return document.object();
}

} // namespace oravel::strictjson
