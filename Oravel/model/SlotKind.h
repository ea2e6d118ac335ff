#pragma once

#include "model/JsonCoding.h"
#include "model/RawValue.h"

#include <array>

namespace oravel {

// What a playback slot holds; stored as its raw value.
enum class SlotKind { sentence, table, code, imageAlt };

template <> struct EnumCases<SlotKind> {
    static constexpr std::array all { SlotKind::sentence, SlotKind::table, SlotKind::code,
        SlotKind::imageAlt };
};

// "sentence", "table", "code", "image_alt".
[[nodiscard]] QString rawValue(SlotKind kind);
[[nodiscard]] size_t qHash(SlotKind kind, size_t seed = 0);

template <> Decoded<SlotKind> fromJson<SlotKind>(const QJsonValue &value, const json::CodingPath &codingPath);

} // namespace oravel
