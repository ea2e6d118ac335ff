#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <expected>
#include <optional>
#include <type_traits>

class QDateTime;
class QUrl;

namespace oravel {

// Why a stored record could not be read back.
struct DecodingError {
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
    Kind kind = Kind::dataCorrupted;
    QString codingPath; // e.g. "sentences[3].transcriptBlock"
    QString debugDescription;

    bool operator==(const DecodingError &) const = default;
};

template <class T> using Decoded = std::expected<T, DecodingError>;

namespace json {

// Where a value sits in the document being decoded: a chain of stack frames,
// turned into text only when decoding fails.
struct CodingPath {
    const CodingPath *parent = nullptr;
    QLatin1StringView key;
    qsizetype index = -1; // an array element when not negative

    [[nodiscard]] CodingPath child(QLatin1StringView name) const { return { this, name, -1 }; }
    [[nodiscard]] CodingPath element(qsizetype position) const { return { this, {}, position }; }
    [[nodiscard]] QString toString() const; // e.g. "sentences[3].transcriptBlock"
};

} // namespace json

// Decodes one value of type T, checking its JSON type by hand: a Boolean is
// not a number and an integer rejects a fractional part. Records specialise it
// beside their own declaration.
template <class T> Decoded<T> fromJson(const QJsonValue &value, const json::CodingPath &codingPath = {});

template <> Decoded<QString> fromJson<QString>(const QJsonValue &, const json::CodingPath &);
template <> Decoded<bool> fromJson<bool>(const QJsonValue &, const json::CodingPath &);
template <> Decoded<qint64> fromJson<qint64>(const QJsonValue &, const json::CodingPath &);
template <> Decoded<quint64> fromJson<quint64>(const QJsonValue &, const json::CodingPath &);
template <> Decoded<double> fromJson<double>(const QJsonValue &, const json::CodingPath &);
template <> Decoded<QUrl> fromJson<QUrl>(const QJsonValue &, const json::CodingPath &);
template <> Decoded<QDateTime> fromJson<QDateTime>(const QJsonValue &, const json::CodingPath &);

namespace json {

DecodingError typeMismatch(const CodingPath &codingPath, const QString &expected);
// A required member that is absent, or null.
DecodingError keyNotFound(const CodingPath &codingPath);
DecodingError valueNotFound(const CodingPath &codingPath);

// QJsonDocument keeps integers exactly only up to 2^63-1. Larger unsigned 64-bit numbers
// travel through it as marked strings: parseDocument turns such number tokens into them,
// unsignedValue makes one for writing, and compactBytes writes them back as numbers.
[[nodiscard]] QJsonDocument parseDocument(const QByteArray &bytes, QJsonParseError *error);
[[nodiscard]] QJsonValue unsignedValue(quint64 value);
[[nodiscard]] QByteArray compactBytes(const QJsonObject &object);

template <class T> struct IsList : std::false_type {
};
template <class T> struct IsList<QList<T>> : std::true_type {
};

template <class T> Decoded<T> decode(const QJsonValue &value, const CodingPath &codingPath)
{
    if constexpr (IsList<T>::value) {
        if (!value.isArray())
            return std::unexpected(typeMismatch(codingPath, QStringLiteral("an array")));
        const QJsonArray array = value.toArray();
        T list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            auto element = decode<typename T::value_type>(array.at(i), codingPath.element(i));
            if (!element)
                return std::unexpected(element.error());
            list.append(std::move(*element));
        }
        return list;
    } else {
        return fromJson<T>(value, codingPath);
    }
}

// Reads the fields of one object; the first failure sticks and every later
// read returns a default value, so a decoder reads its fields in a row and
// checks once at the end.
class ObjectReader {
public:
    // `codingPath` must outlive the reader.
    ObjectReader(const QJsonValue &value, const CodingPath &codingPath, const QString &typeName);

    template <class T> T required(QLatin1StringView key)
    {
        if (failed())
            return T {};
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            return fail<T>(keyNotFound(m_path.child(key)));
        if (value.isNull())
            return fail<T>(valueNotFound(m_path.child(key)));
        return take(decode<T>(value, m_path.child(key)));
    }

    template <class T> std::optional<T> optional(QLatin1StringView key)
    {
        if (failed())
            return std::nullopt;
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        auto decoded = decode<T>(value, m_path.child(key));
        if (!decoded) {
            m_error = decoded.error();
            return std::nullopt;
        }
        return std::move(*decoded);
    }

    [[nodiscard]] bool failed() const { return m_error.has_value(); }

    template <class T> Decoded<T> finish(T value) const
    {
        if (m_error)
            return std::unexpected(*m_error);
        return value;
    }

private:
    template <class T> T fail(DecodingError error)
    {
        m_error = std::move(error);
        return T {};
    }

    template <class T> T take(Decoded<T> decoded)
    {
        if (!decoded) {
            m_error = decoded.error();
            return T {};
        }
        return std::move(*decoded);
    }

    QJsonObject m_object;
    const CodingPath &m_path;
    std::optional<DecodingError> m_error;
};

// Writes optional fields (std::optional, OutOfLine) only when present: an
// absent field has no key.
template <class Optional>
void insertIfPresent(QJsonObject &object, QLatin1StringView key, const Optional &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

template <class Optional, class Encode>
void insertIfPresent(QJsonObject &object, QLatin1StringView key, const Optional &value, Encode encode)
{
    if (value)
        object.insert(key, encode(*value));
}

template <class T, class Encode> QJsonArray arrayOf(const QList<T> &list, Encode encode)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(encode(element));
    return array;
}

} // namespace json
} // namespace oravel
