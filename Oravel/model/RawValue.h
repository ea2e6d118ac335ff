#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace oravel {

// Enumerations stored by their raw text: each one specialises EnumCases with
// `all` (its cases in declared order) and provides rawValue(case).
template <class E> struct EnumCases;

// The case whose raw value is exactly `raw` (case-sensitive), else none.
template <class E> [[nodiscard]] std::optional<E> fromRawValue(QStringView raw)
{
    for (const E value : EnumCases<E>::all) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace oravel
