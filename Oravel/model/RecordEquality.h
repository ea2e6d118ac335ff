/*
 * Compares and hashes a record by overload choice: sameFields and hashFields unpack a tuple of
 * field references and call same or hashOf on each, which recurse through optionals and lists down
 * to text, URLs or a type's own == and qHash. Both sides must treat a kind of field alike, or
 * equal records would hash apart. The tuples hold references, so the records must outlive the
 * call.
 */
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>
#include <concepts>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

// Field-by-field equality and hashing of the reading records. Text compares
// by canonical equivalence (NFC forms), URLs by their text; a record lists its
// fields once in `tied()` and both operations walk that list.
namespace oravel::record {

// std::optional and OutOfLine.
template <class T>
concept Optional = requires(const T &value)
{
    {
        value.has_value()
        } -> std::same_as<bool>;
    *value;
};

[[nodiscard]] QString canonical(const QString &text);

// The overloads are declared ahead of the template bodies because a call made inside a template on
// a QString or QList finds only names already seen here: argument-dependent lookup does not search
// this namespace for Qt types.
[[nodiscard]] bool same(const QString &a, const QString &b);
[[nodiscard]] bool same(const QUrl &a, const QUrl &b);
template <class T> [[nodiscard]] bool same(const T &a, const T &b);
template <Optional T> [[nodiscard]] bool same(const T &a, const T &b);
template <class T> [[nodiscard]] bool same(const QList<T> &a, const QList<T> &b);

[[nodiscard]] size_t hashOf(const QString &text, size_t seed);
[[nodiscard]] size_t hashOf(const QUrl &url, size_t seed);
template <class T> [[nodiscard]] size_t hashOf(const T &value, size_t seed);
template <Optional T> [[nodiscard]] size_t hashOf(const T &value, size_t seed);
template <class T> [[nodiscard]] size_t hashOf(const QList<T> &list, size_t seed);

template <class T> bool same(const T &a, const T &b)
{
    return a == b;
}

template <Optional T> bool same(const T &a, const T &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Presence already matches, so an empty `a` means both are empty and equal.
    return !a || same(*a, *b);
}

template <class T> bool same(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i]))
            return false;
    }
    return true;
}

template <class T> size_t hashOf(const T &value, size_t seed)
{
    using ::qHash; // built-in types; records are found by argument-dependent lookup
    return qHash(value, seed);
}

template <Optional T> size_t hashOf(const T &value, size_t seed)
{
    // Presence is mixed in before the value, so an unset field still takes its turn in the hash.
    seed = QtPrivate::QHashCombine {}(seed, value.has_value());
    return value ? QtPrivate::QHashCombine {}(seed, hashOf(*value, seed)) : seed;
}

template <class T> size_t hashOf(const QList<T> &list, size_t seed)
{
    seed = QtPrivate::QHashCombine {}(seed, list.size());
    for (const T &element : list)
        seed = QtPrivate::QHashCombine {}(seed, hashOf(element, seed));
    return seed;
}

template <class... Fields>
[[nodiscard]] bool sameFields(const std::tuple<const Fields &...> &a, const std::tuple<const Fields &...> &b)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        // The && fold stops at the first differing field, so later fields in tied() are then not
        // compared.
        return (same(std::get<I>(a), std::get<I>(b)) && ...);
    }
    (std::index_sequence_for<Fields...> {});
}

template <class... Fields>
[[nodiscard]] size_t hashFields(const std::tuple<const Fields &...> &fields, size_t seed)
{
    // The comma fold runs left to right, each field hashed with the seed left by the one before,
    // so reordering tied() changes the hash.
    std::apply(
        [&](const auto &...field) { ((seed = QtPrivate::QHashCombine {}(seed, hashOf(field, seed))), ...); },
        fields);
    return seed;
}

} // namespace oravel::record
