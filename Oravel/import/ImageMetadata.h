#pragma once

#include "import/ImageSlot.h"

#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

namespace oravel::ImagePipeline {

// Pixel size and caption candidates from an image's own data.
struct ImageMetadata {
    std::optional<qint64> pixelWidth;
    std::optional<qint64> pixelHeight;
    QList<AltCandidate> captionCandidates; // IPTC caption, then description; at most two

    friend bool operator==(const ImageMetadata &, const ImageMetadata &) = default;
};

// Never fails: data that is not an accepted image gives no size and no candidates.
[[nodiscard]] ImageMetadata readMetadata(const QByteArray &bytes);

[[nodiscard]] std::optional<std::pair<qint64, qint64>> imagePixelSize(const QByteArray &bytes);

} // namespace oravel::ImagePipeline
