#pragma once

#include <QLatin1StringView>

namespace oravel::ImageSlotMarker {

// An image kept by document import travels inside prepared text as
//   start + keyword + slot id + idEnd + description + end
// and the reading builder reads it back into the image's sentences.
inline constexpr char16_t start = u'\uE002';
inline constexpr char16_t idEnd = u'\uE003';
inline constexpr char16_t end = u'\uE004';
inline constexpr QLatin1StringView keyword { "ORVIMGSLOT:" };

} // namespace oravel::ImageSlotMarker
