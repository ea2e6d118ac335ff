/*
 * Decodes single JSON values into strings, Booleans, numbers, URLs and dates, and carries large
 * unsigned integers through QJsonDocument with every digit. parseDocument rewrites such numbers as
 * marked strings before Qt parses the text, the quint64 and double decoders recognise the mark,
 * and compactBytes strips it when writing. The two spellings of the mark must therefore change
 * together. A failed decode returns a DecodingError whose path text is built from the CodingPath
 * chain at that moment.
 */
#include "model/JsonCoding.h"

#include "model/InternetDate.h"

#include <QCborValue>
#include <QDateTime>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace oravel {
namespace json {

// The parent's text comes first, so the path grows from the outside in: a root, the key
// "sentences", element 3 and the key "transcriptBlock" give "sentences[3].transcriptBlock". A root
// frame adds nothing, and no dot precedes the first key.
QString CodingPath::toString() const
{
    QString text = parent ? parent->toString() : QString();
    if (index >= 0)
        return text + u'[' + QString::number(index) + u']';
    if (key.isEmpty())
        return text;
    return text.isEmpty() ? QString(key) : text + u'.' + key;
}

namespace {

// The text of a marked number: a character no stored text starts with, then the digits.
constexpr QLatin1StringView unsignedMark { "\x01u64:" };
// The same mark as QJsonDocument writes it, with the opening quote and the control character
// escaped.
constexpr QLatin1StringView writtenMark { "\"\\u0001u64:" };

bool isJsonDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the digits stand for an integer above the signed range that still fits 64 bits.
bool needsMark(QByteArrayView digits)
{
    // 2^63 = 9223372036854775808 has 19 digits and 2^64-1 = 18446744073709551615 has 20, so other
    // lengths are settled without converting. A 20-digit number beyond 2^64-1 fails the conversion
    // and stays unmarked.
    if (digits.size() < 19 || digits.size() > 20 || digits.front() == '0')
        return false;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    return ok && value > quint64(std::numeric_limits<qint64>::max());
}

} // namespace

QJsonDocument parseDocument(const QByteArray &bytes, QJsonParseError *error)
{
    // Holds the rewritten text up to `copied`; stretches between marked numbers are appended
    // unchanged. Digits inside strings, keys included, are passed over.
    QByteArray marked;
    qsizetype copied = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // The byte after a backslash is skipped, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        // A minus or point starts a token as well; otherwise the digits of -9223372036854775808
        // would be marked as an unsigned number.
        if (!isJsonDigit(c) && c != '-' && c != '.')
            continue;
        // A whole number token: the digits of a fraction or an exponent are not one of their own.
        qsizetype end = i;
        while (
            end < bytes.size() && (isJsonDigit(bytes[end]) || QByteArrayView("-+.eE").contains(bytes[end])))
            ++end;
        const auto token = QByteArrayView(bytes).sliced(i, end - i);
        if (std::ranges::all_of(token, isJsonDigit) && needsMark(token)) {
            marked += QByteArrayView(bytes).sliced(copied, i - copied);
            marked += writtenMark.latin1();
            marked += QByteArrayView(bytes).sliced(i, end - i);
            marked += '"';
            copied = end;
        }
        i = end - 1;
    }
    // Marking a number moves `copied` past 0, so 0 means the input can be parsed as it is.
    if (copied == 0)
        return QJsonDocument::fromJson(bytes, error);
    marked += QByteArrayView(bytes).sliced(copied);
    return QJsonDocument::fromJson(marked, error);
}

QJsonValue unsignedValue(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(value));
    // 2^63-1 is still an integer above, while 2^63 becomes the mark followed by
    // 9223372036854775808.
    return QJsonValue(unsignedMark + QString::number(value));
}

QByteArray compactBytes(const QJsonObject &object)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QByteArray mark = QByteArray(writtenMark.latin1());
    qsizetype at = bytes.indexOf(mark);
    if (at < 0)
        return bytes;
    QByteArray out;
    qsizetype copied = 0;
    for (; at >= 0; at = bytes.indexOf(mark, copied)) {
        const qsizetype digits = at + mark.size();
        // unsignedValue puts only digits after the mark, so the next quote closes the string. Both
        // quotes are dropped, the opening one as part of the mark.
        const qsizetype close = bytes.indexOf('"', digits);
        out += QByteArrayView(bytes).sliced(copied, at - copied);
        out += QByteArrayView(bytes).sliced(digits, close - digits);
        copied = close + 1;
    }
    out += QByteArrayView(bytes).sliced(copied);
    return out;
}

DecodingError typeMismatch(const CodingPath &codingPath, const QString &expected)
{
    return DecodingError { DecodingError::Kind::typeMismatch, codingPath.toString(),
        QStringLiteral("Expected to decode %1.").arg(expected) };
}

DecodingError keyNotFound(const CodingPath &codingPath)
{
    return DecodingError { DecodingError::Kind::keyNotFound, codingPath.toString(),
        QStringLiteral("No value associated with key.") };
}

DecodingError valueNotFound(const CodingPath &codingPath)
{
    return DecodingError { DecodingError::Kind::valueNotFound, codingPath.toString(),
        QStringLiteral("Found null value instead.") };
}

ObjectReader::ObjectReader(const QJsonValue &value, const CodingPath &codingPath, const QString &typeName)
    : m_object(value.toObject())
    , m_path(codingPath)
{
    // toObject gives an empty object for other types. With the error set here, required and
    // optional return defaults without looking for keys.
    if (!value.isObject())
        m_error = typeMismatch(m_path, typeName + QStringLiteral(" object"));
}

} // namespace json

namespace {

DecodingError corrupted(const json::CodingPath &codingPath, const QString &description)
{
    return DecodingError { DecodingError::Kind::dataCorrupted, codingPath.toString(), description };
}

// A whole number in [low, high): doubles at the ends of the 64-bit ranges
// are not exact, so the upper bound is exclusive.
std::optional<double> wholeNumber(double number, double low, double high)
{
    // With high = 2^63 the double 9223372036854775808.0 is refused, since casting it to qint64
    // would overflow. 3.0 passes and 3.5 does not.
    if (!std::isfinite(number) || std::trunc(number) != number || number < low || number >= high)
        return std::nullopt;
    return number;
}

// The number of a marked string (see json::unsignedValue).
std::optional<quint64> markedUnsigned(const QJsonValue &value)
{
    // An ordinary string gives none, and so does a mark whose rest is not a 64-bit number; callers
    // then go on to their usual type checks.
    if (!value.isString() || !value.toString().startsWith(json::unsignedMark))
        return std::nullopt;
    bool ok = false;
    const qulonglong marked = value.toString().sliced(json::unsignedMark.size()).toULongLong(&ok);
    return ok ? std::optional<quint64>(marked) : std::nullopt;
}

constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

} // namespace

template <> Decoded<QString> fromJson<QString>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    if (!value.isString())
        return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("a string")));
    return value.toString();
}

template <> Decoded<bool> fromJson<bool>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    if (!value.isBool())
        return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("a Boolean")));
    return value.toBool();
}

template <> Decoded<qint64> fromJson<qint64>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    // QCborValue tells integers from doubles; reading every number as a double could change
    // integers above 2^53. A marked number is a string, exceeds the signed range and ends in the
    // mismatch below.
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger())
        return number.toInteger();
    if (number.isDouble()) {
        if (const auto whole = wholeNumber(number.toDouble(), -twoTo63, twoTo63))
            return static_cast<qint64>(*whole);
    }
    return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("a 64-bit integer")));
}

template <> Decoded<quint64> fromJson<quint64>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    if (const auto marked = markedUnsigned(value))
        return *marked;
    const QCborValue number = QCborValue::fromJsonValue(value);
    // A negative integer fails here and is not a double either, so it ends in the mismatch.
    if (number.isInteger() && number.toInteger() >= 0)
        return static_cast<quint64>(number.toInteger());
    if (number.isDouble()) {
        if (const auto whole = wholeNumber(number.toDouble(), 0.0, twoTo64))
            return static_cast<quint64>(*whole);
    }
    return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("an unsigned 64-bit integer")));
}

template <> Decoded<double> fromJson<double>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    // A whole number written with its digits, such as 2^63, comes back marked.
    if (const auto marked = markedUnsigned(value))
        return static_cast<double>(*marked);
    if (!value.isDouble())
        return std::unexpected(json::typeMismatch(codingPath, QStringLiteral("a number")));
    return value.toDouble();
}

template <> Decoded<QUrl> fromJson<QUrl>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    auto text = fromJson<QString>(value, codingPath);
    if (!text)
        return std::unexpected(text.error());
    const QUrl url(*text, QUrl::StrictMode);
    // A value that is not a string has already returned a typeMismatch; a string that is no URL
    // counts as corrupted data.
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
    return std::unexpected(
        corrupted(codingPath, QStringLiteral("Expected date string to be ISO8601-formatted.")));
}

} // namespace oravel
