#pragma once

#include "import/ImageSlot.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace oravel::TextPipeline {

// An image found while markup is converted, with the caption of its figure.
struct PendingImage {
    ImagePipeline::ImageSlot slot;
    std::optional<QString> figcaption;
};

// Prepared text and the image slots whose markers stand in it.
struct ConvertedText {
    QString text;
    QList<ImagePipeline::ImageSlot> imageSlots;

    friend bool operator==(const ConvertedText &, const ConvertedText &) = default;
};

// Context sentences are cut to this many characters.
inline constexpr qsizetype contextSentenceLimit = 280;

// The private-use characters that delimit placeholders and slot markers (U+E000 to U+E004).
[[nodiscard]] bool isImageMarkCharacter(QChar c);
// Removes them, so that outside text cannot forge an image slot.
[[nodiscard]] QString removeImageMarkCharacters(QString text);

// Stands for image `index` while one conversion runs.
[[nodiscard]] QString imagePlaceholder(qsizetype index);
// The form in which prepared text carries an image slot to the reading builder.
[[nodiscard]] QString imageSlotMarker(const QString &id, const QString &text);

[[nodiscard]] QStringList contextSentences(const QString &text);

// Replaces each placeholder by its slot's marker (or caption, or nothing for a discarded
// image) and gives each slot the sentences around it.
[[nodiscard]] ConvertedText placeImages(const QString &text, QList<PendingImage> pending);

inline const QString uncaptionedImageText = QStringLiteral("Uncaptioned image skipped.");

} // namespace oravel::TextPipeline
