#pragma once

#include "model/JsonCoding.h"
#include "model/JsonReader.h"
#include "model/OutOfLine.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QStringView>
#include <QUrl>
#include <array>
#include <concepts>
#include <optional>
#include <type_traits>

namespace oravel {

// Decodes one record of type T as a json::Reader reads it, with the checks
// and the results fromJson<T> gives on the tree Qt's parser builds of the same
// text (of a key given twice, the last counts). A value that is begun is read
// to its end, decoded or not; one of another JSON type is left for the reader
// to skip. Records specialise it beside their own declaration; lists and
// scalars are read by json::read.
template <class T> Decoded<T> readJson(json::Reader &reader, const json::CodingPath &codingPath);

namespace json {

// The text is not JSON: the reader's error.
DecodingError unreadable(const Reader &reader, const CodingPath &codingPath);

// A scalar decoded by fromJson<T> from the value Qt's parser would make of the token.
template <class T> Decoded<T> readScalar(Reader &reader, const CodingPath &codingPath)
{
    switch (reader.peek()) {
    case Reader::Kind::string:
        if constexpr (std::same_as<T, QString>)
            return reader.readString();
        else
            return fromJson<T>(QJsonValue(reader.readString()), codingPath);
    case Reader::Kind::number:
    case Reader::Kind::boolean:
    case Reader::Kind::null:
        return fromJson<T>(reader.readScalar(), codingPath);
    case Reader::Kind::object:
        return fromJson<T>(QJsonValue(QJsonValue::Object), codingPath);
    case Reader::Kind::array:
        return fromJson<T>(QJsonValue(QJsonValue::Array), codingPath);
    case Reader::Kind::invalid:
        break;
    }
    return std::unexpected(unreadable(reader, codingPath));
}

// The values decoded from one JSON token by fromJson<T>.
template <class T>
concept Scalar = std::same_as<T, QString> || std::same_as<T, bool> || std::same_as<T,
    qint64> || std::same_as<T, quint64> || std::same_as<T, double> || std::same_as<T, QUrl> || std::same_as<T,
    QDateTime> || std::is_enum_v<T>;

// A list as an array, a scalar through readScalar, a record through readJson<T>.
template <class T> Decoded<T> read(Reader &reader, const CodingPath &codingPath)
{
    if constexpr (IsList<T>::value) {
        if (!reader.beginArray()) {
            return std::unexpected(reader.failed() ? unreadable(reader, codingPath)
                                                   : typeMismatch(codingPath, QStringLiteral("an array")));
        }
        T list;
        std::optional<DecodingError> error;
        for (qsizetype i = 0; reader.nextElement(); ++i) {
            // After a failure the reader skips the rest.
            if (error)
                continue;
            auto element = read<typename T::value_type>(reader, codingPath.element(i));
            if (element)
                list.append(std::move(*element));
            else
                error = element.error();
        }
        if (reader.failed())
            return std::unexpected(unreadable(reader, codingPath));
        if (error)
            return std::unexpected(*error);
        return list;
    } else if constexpr (Scalar<T>) {
        return readScalar<T>(reader, codingPath);
    } else {
        return readJson<T>(reader, codingPath);
    }
}

// The value type of an optional field.
template <class Field> struct OptionalValue;
template <class T> struct OptionalValue<std::optional<T>> {
    using type = T;
};
template <class T> struct OptionalValue<OutOfLine<T>> {
    using type = T;
};

// One member of a record: its key and field, and whether it must be there.
template <class Record, class Field, bool Required> struct Member {
    using Value =
        typename std::conditional_t<Required, std::type_identity<Field>, OptionalValue<Field>>::type;
    QLatin1StringView key;
    Field Record::*field;
};

template <class Record, class Field>
constexpr Member<Record, Field, true> requiredMember(QLatin1StringView key, Field Record::*field)
{
    return { key, field };
}

template <class Record, class Field>
constexpr Member<Record, Field, false> optionalMember(QLatin1StringView key, Field Record::*field)
{
    return { key, field };
}

// How the last value given for a member went.
struct MemberOutcome {
    enum class State { absent, null, read, failed };
    State state = State::absent;
    std::optional<DecodingError> error;
};

template <class Record, class Field, bool Required>
void readMember(Reader &reader, const CodingPath &codingPath, Record &record,
    const Member<Record, Field, Required> &member, MemberOutcome &outcome)
{
    if (reader.peek() == Reader::Kind::null) {
        reader.skipValue();
        record.*member.field = Field {};
        outcome.state = MemberOutcome::State::null;
        outcome.error.reset();
        return;
    }
    auto value = read<typename Member<Record, Field, Required>::Value>(reader, codingPath.child(member.key));
    if (value) {
        record.*member.field = std::move(*value);
        outcome.state = MemberOutcome::State::read;
        outcome.error.reset();
    } else {
        outcome.state = MemberOutcome::State::failed;
        outcome.error = std::move(value.error());
    }
}

template <class Record, class Field, bool Required>
std::optional<DecodingError> failureOf(
    const Member<Record, Field, Required> &member, const MemberOutcome &outcome, const CodingPath &codingPath)
{
    if (outcome.state == MemberOutcome::State::failed)
        return outcome.error;
    if (Required && outcome.state == MemberOutcome::State::absent)
        return keyNotFound(codingPath.child(member.key));
    if (Required && outcome.state == MemberOutcome::State::null)
        return valueNotFound(codingPath.child(member.key));
    return std::nullopt;
}

// An object read into a default record member by member, as the members come;
// other keys are skipped. The failure reported is the first in the order the
// members are given, as ObjectReader reports the first it reads.
template <class Record, class... Fields, bool... Required>
Decoded<Record> readObject(Reader &reader, const CodingPath &codingPath, const QString &typeName,
    const Member<Record, Fields, Required> &...members)
{
    if (!reader.beginObject()) {
        return std::unexpected(reader.failed()
                ? unreadable(reader, codingPath)
                : typeMismatch(codingPath, typeName + QStringLiteral(" object")));
    }
    Record record {};
    [[maybe_unused]] std::array<MemberOutcome, sizeof...(Fields)> outcomes {};
    while (reader.nextMember()) {
        [[maybe_unused]] const QStringView key = reader.key();
        [[maybe_unused]] std::size_t index = 0;
        (void)((members.key == key ? (readMember(reader, codingPath, record, members, outcomes[index]), true)
                                   : (++index, false))
            || ...);
    }
    if (reader.failed())
        return std::unexpected(unreadable(reader, codingPath));
    std::optional<DecodingError> failure;
    [[maybe_unused]] std::size_t index = 0;
    ((failure = failure ? failure : failureOf(members, outcomes[index], codingPath), ++index), ...);
    if (failure)
        return std::unexpected(*failure);
    return record;
}

} // namespace json
} // namespace oravel
