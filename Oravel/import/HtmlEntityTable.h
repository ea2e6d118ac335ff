#pragma once

#include <array>
#include <string_view>

namespace oravel::TextPipeline {

// One named character reference: its name as written after "&" (with the ";" when the
// name needs one) and the one or two code points it stands for (second 0 when one).
struct HtmlEntity {
    std::string_view name;
    char32_t first;
    char32_t second;
};

// Every HTML5 named reference, sorted by name.
[[nodiscard]] const std::array<HtmlEntity, 2231> &htmlEntities();

} // namespace oravel::TextPipeline
