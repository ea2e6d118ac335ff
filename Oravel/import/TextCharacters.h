#pragma once

#include <QList>
#include <QString>

namespace oravel::ImagePipeline {

// A user-perceived character (grapheme cluster), classed by its first code point.
struct TextCharacter {
    QString text;
    bool letter = false; // alphabetic
    bool number = false;
    bool space = false;
};

[[nodiscard]] QList<TextCharacter> textCharacters(const QString &text);

} // namespace oravel::ImagePipeline
