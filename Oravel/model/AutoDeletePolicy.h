#pragma once

#include "model/RawValue.h"

#include <array>

namespace oravel {

// How long an unplayed reading is kept; stored as its raw value.
enum class AutoDeletePolicy { hours24, days7 };

template <> struct EnumCases<AutoDeletePolicy> {
    static constexpr std::array all { AutoDeletePolicy::hours24, AutoDeletePolicy::days7 };
};

// "24h", "7d".
[[nodiscard]] QString rawValue(AutoDeletePolicy policy);
[[nodiscard]] size_t qHash(AutoDeletePolicy policy, size_t seed = 0);

// Readings not played for longer than this are deleted.
[[nodiscard]] constexpr qint64 periodSeconds(AutoDeletePolicy policy)
{
    return policy == AutoDeletePolicy::hours24 ? 86400 : 604800;
}

} // namespace oravel
