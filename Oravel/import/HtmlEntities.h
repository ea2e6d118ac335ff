#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace oravel::TextPipeline {

// Where a reference stands: in an attribute value, a named reference without its ";"
// followed by "=" or a letter or digit stays as written, as browsers read it.
enum class EntityPlace { text, attribute };

// One left-to-right pass over the text decoding every HTML5 named reference and every
// decimal and hexadecimal one; a character a reference gives never starts another.
// "&nbsp;" gives a plain space.
[[nodiscard]] QString decodeHtmlEntities(QStringView text, EntityPlace place = EntityPlace::text);

// The reference that starts with the "&" at `at`: its length and what it gives; length 0 when
// none starts there.
struct DecodedEntity {
    qsizetype length = 0;
    // Up to two code points, in UTF-16.
    std::array<char16_t, 4> units {};
    qsizetype size = 0;
    [[nodiscard]] QStringView text() const { return { units.data(), size }; }
};
[[nodiscard]] DecodedEntity htmlEntityAt(
    QStringView text, qsizetype at, EntityPlace place = EntityPlace::text);

} // namespace oravel::TextPipeline
