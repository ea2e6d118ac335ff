/*
 * Reads pixel size and embedded captions from an image's raw bytes. The size acts as the gate:
 * readMetadata looks for captions once imagePixelSize has succeeded, and otherwise returns an
 * empty result.
 */
#include "import/ImageMetadata.h"

#include "platform/image/ImageCaptionReader.h"
#include "platform/image/ImageDecoder.h"

namespace oravel::ImagePipeline {

std::optional<std::pair<qint64, qint64>> imagePixelSize(const QByteArray &bytes)
{
    const auto size = ImageDecoder::pixelSize(bytes);
    if (!size)
        return std::nullopt;
    return std::pair { qint64(size->width()), qint64(size->height()) };
}

ImageMetadata readMetadata(const QByteArray &bytes)
{
    const auto size = imagePixelSize(bytes);
    if (!size)
        return {};
    ImageMetadata metadata { size->first, size->second, {} };
    const ImageCaptions captions = ImageCaptionReader::read(bytes);
    // Trimming serves the test alone; the caption is stored with its original spacing, and a blank
    // one adds no candidate.
    if (captions.iptcCaption && !captions.iptcCaption->trimmed().isEmpty())
        metadata.captionCandidates.append({ AltSource::iptcCaption, captions.iptcCaption });
    // A TIFF description, even a blank one, hides the EXIF user comment.
    const auto description = captions.imageDescription ? captions.imageDescription : captions.userComment;
    if (description && !description->trimmed().isEmpty())
        metadata.captionCandidates.append({ AltSource::exifDescription, description });
    return metadata;
}

} // namespace oravel::ImagePipeline
