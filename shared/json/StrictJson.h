#pragma once

#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// Decoding of JSON members with their types checked by hand, as the backend's
// replies, the stored settings and records and the hand-off items are read: an
// absent or null member is absent, a member of the wrong type makes the whole
// value undecodable. Qt Core only, so that the companions read with it too.
namespace oravel::strictjson {

struct Invalid { };

template <typename T> using Member = std::expected<std::optional<T>, Invalid>;

Member<QString> optionalString(const QJsonObject &object, QLatin1StringView key);
Member<bool> optionalBool(const QJsonObject &object, QLatin1StringView key);
Member<double> optionalNumber(const QJsonObject &object, QLatin1StringView key);
// A number with no fractional part that fits a 64-bit integer.
Member<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key);
Member<QStringList> optionalStringArray(const QJsonObject &object, QLatin1StringView key);
Member<QJsonObject> optionalObject(const QJsonObject &object, QLatin1StringView key);

// The member when it is present and of the type, none otherwise (no failure).
std::optional<QString> stringIfPresent(const QJsonObject &object, QLatin1StringView key);
std::optional<QStringList> stringArrayIfPresent(const QJsonObject &object, QLatin1StringView key);
std::optional<double> numberIfPresent(const QJsonObject &object, QLatin1StringView key);
// A string member that is not empty, none otherwise.
std::optional<QString> nonEmptyStringIfPresent(const QJsonObject &object, QLatin1StringView key);

// Required members: absent counts as invalid.
template <typename T> std::expected<T, Invalid> required(Member<T> member)
{
    if (!member || !*member)
        return std::unexpected(Invalid {});
    return std::move(**member);
}

// Parses bytes as one JSON object; none when they are not.
std::optional<QJsonObject> parseObject(const QByteArray &bytes);
// The same with the parser's error when they are no JSON; a JSON value that is
// no object comes with the error QJsonParseError::NoError.
std::expected<QJsonObject, QJsonParseError> parseObjectReporting(const QByteArray &bytes);

} // namespace oravel::strictjson
