#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

namespace oravel {

// Decodes image bytes of the formats the import accepts (PNG, JPEG, GIF, WebP, TIFF, BMP and,
// through libheif, HEIC), within a pixel-count cap. Other data is refused. Safe on any thread.
class ImageDecoder {
public:
    static constexpr qint64 maximumPixels = 100'000'000;
    static constexpr int allocationLimitMegabytes = 512;

    // The size stated by the image's header; nothing for refused data.
    static std::optional<QSize> pixelSize(const QByteArray &bytes);

    // The first image, scaled down so that its longer side is at most maximumSide pixels.
    static std::optional<QImage> decode(const QByteArray &bytes, int maximumSide);
};

} // namespace oravel
