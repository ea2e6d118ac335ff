#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace oravel {

// Caption texts stored in an image's metadata, read from memory with exiv2.
struct ImageCaptions {
    std::optional<QString> iptcCaption; // IPTC caption/abstract
    std::optional<QString> imageDescription; // TIFF/EXIF image description
    std::optional<QString> userComment; // EXIF user comment, without its character-set prefix
};

class ImageCaptionReader {
public:
    // Nothing found (or data exiv2 cannot parse) gives empty captions; never throws.
    static ImageCaptions read(const QByteArray &bytes);
};

} // namespace oravel
