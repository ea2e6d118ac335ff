#pragma once

#include "import/ImageSlot.h"

#include <QString>
#include <optional>
#include <utility>

// Local, synchronous judgement of an image slot: dropped at once, spoken from its
// alternative text, or left for text recognition or a cloud description.
namespace oravel::ImagePipeline {

[[nodiscard]] Classification classify(const ImageSlot &slot);

// The first usable alternative text, by order of preference of its source.
[[nodiscard]] std::optional<std::pair<QString, AltSource>> bestAlt(const ImageSlot &slot);

[[nodiscard]] bool isJunkAlt(const QString &text, const std::optional<QString> &src);
[[nodiscard]] bool isDecorativeFilename(const QString &src);

// "Image: " before the text and a full stop unless it already ends a sentence.
[[nodiscard]] QString spokenLabel(const QString &text);

[[nodiscard]] QString sourceFileName(const QString &src);

// Smallest longer side, in pixels, of an image worth speaking; the largest ratio of its sides.
inline constexpr qint64 minimumImageSide = 48;
inline constexpr double maximumAspectRatio = 8.0;

} // namespace oravel::ImagePipeline
