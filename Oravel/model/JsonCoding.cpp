#include "model/JsonCoding.h"

#include "model/InternetDate.h"

#include <QCborValue>
#include <QDateTime>
#include <QUrl>

#include <cmath>

namespace oravel {
namespace json {

QString CodingPath::toString() const
{
    QString text = parent ? parent->toString() : QString();
    if (index >= 0)
        return text + u'[' + QString::number(index) + u']';
    if (key.isEmpty())
        return text;
    return text.isEmpty() ? QString(key) : text + u'.' + key;
}

DecodingError typeMismatch(const CodingPath &codingPath, const QString &expected)
{
    return DecodingError{DecodingError::Kind::typeMismatch, codingPath.toString(),
                         QStringLiteral("Expected to decode %1.").arg(expected)};
}

ObjectReader::ObjectReader(const QJsonValue &value, const CodingPath &codingPath, const QString &typeName)
    : m_object(value.toObject())
    , m_path(codingPath)
{
    if (!value.isObject())
        m_error = typeMismatch(m_path, typeName + QStringLiteral(" object"));
}

} // namespace json

namespace {

DecodingError corrupted(const json::CodingPath &codingPath, const QString &description)
{
    return DecodingError{DecodingError::Kind::dataCorrupted, codingPath.toString(), description};
}

// A whole number in [low, high): doubles at the ends of the 64-bit ranges
// are not exact, so the upper bound is exclusive.
std::optional<double> wholeNumber(double number, double low, double high)
{
    if (!std::isfinite(number) || std::trunc(number) != number || number < low || number >= high)
        return std::nullopt;
    return number;
}

constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

} // namespace

template <>
Decoded<QString> fromJson<QString>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    if (!value.isString())
        return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("a string")));
    return value.toString();
}

template <>
Decoded<bool> fromJson<bool>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    if (!value.isBool())
        return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("a Boolean")));
    return value.toBool();
}

template <>
Decoded<qint64> fromJson<qint64>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger())
        return number.toInteger();
    if (number.isDouble()) {
        if (const auto whole = wholeNumber(number.toDouble(), -twoTo63, twoTo63))
            return static_cast<qint64>(*whole);
    }
    return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("a 64-bit integer")));
}

template <>
Decoded<quint64> fromJson<quint64>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger() && number.toInteger() >= 0)
        return static_cast<quint64>(number.toInteger());
    if (number.isDouble()) {
        if (const auto whole = wholeNumber(number.toDouble(), 0.0, twoTo64))
            return static_cast<quint64>(*whole);
    }
    return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("an unsigned 64-bit integer")));
}

template <>
Decoded<double> fromJson<double>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    if (!value.isDouble())
        return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("a number")));
    return value.toDouble();
}

template <>
Decoded<QUrl> fromJson<QUrl>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    auto text = fromJson<QString>(value, codingPath);
    if (!text)
        return std::unexpected(text.error());
    const QUrl url(*text, QUrl::StrictMode);
    if (text->isEmpty() || !url.isValid())
        return std::unexpected(corrupted(codingPath, QStringLiteral("Invalid URL string.")));
    return url;
}

template <>
Decoded<QDateTime> fromJson<QDateTime>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    auto text = fromJson<QString>(value, codingPath);
    if (!text)
        return std::unexpected(text.error());
    if (auto date = InternetDate::parse(*text))
        return *date;
    return std::unexpected(corrupted(codingPath, QStringLiteral("Expected date string to be ISO8601-formatted.")));
}

} // namespace oravel
