#include "platform/image/ImageDecoder.h"

#include "platform/image/HeifLibrary.h"

#include <QBuffer>
#include <QImageReader>
#include <memory>

namespace oravel {

namespace {

bool isAllowedFormat(const QByteArray &format)
{
    static const QList<QByteArray> allowed = { "png", "jpeg", "gif", "webp", "tiff", "bmp" };
    return allowed.contains(format.toLower());
}

bool withinCap(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * qint64(size.height()) <= ImageDecoder::maximumPixels;
}

QSize scaledToFit(const QSize &size, int maximumSide)
{
    if (std::max(size.width(), size.height()) <= maximumSide)
        return size;
    return size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio);
}

bool isHeif(const QByteArray &bytes)
{
    const HeifLibrary *heif = HeifLibrary::get();
    return heif
        && heif->checkFiletype(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()))
        == heif_filetype_yes_supported;
}

// Only for content isHeif took, so the library is open.
struct HeifContext {
    const HeifLibrary &heif = *HeifLibrary::get();
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context { heif.contextAlloc(),
        heif.contextFree };
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle { nullptr,
        heif.imageHandleRelease };

    explicit HeifContext(const QByteArray &bytes)
    {
        if (!context
            || heif.contextReadFromMemoryWithoutCopy(
                       context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
                    .code
                != heif_error_Ok)
            return;
        heif_image_handle *primary = nullptr;
        if (heif.contextGetPrimaryImageHandle(context.get(), &primary).code == heif_error_Ok)
            handle.reset(primary);
    }
    std::optional<QSize> size() const
    {
        if (!handle)
            return std::nullopt;
        return QSize(heif.imageHandleGetWidth(handle.get()), heif.imageHandleGetHeight(handle.get()));
    }
};

std::optional<QImage> decodeHeif(const QByteArray &bytes, int maximumSide)
{
    HeifContext heif(bytes);
    const auto size = heif.size();
    if (!size || !withinCap(*size))
        return std::nullopt;
    const HeifLibrary &library = heif.heif;
    heif_image *raw = nullptr;
    if (library
            .decodeImage(heif.handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw, library.imageRelease);
    int stride = 0;
    const uint8_t *plane = library.imageGetPlaneReadonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return std::nullopt;
    const int width = library.imageGetWidth(image.get(), heif_channel_interleaved);
    const int height = library.imageGetHeight(image.get(), heif_channel_interleaved);
    // copy(): the plane belongs to the heif image, which is released here.
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    return view.scaled(scaledToFit(view.size(), maximumSide), Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .copy();
}

// A reader over the bytes, or nothing when the content is not an allowed format.
struct Reader {
    QByteArray bytes;
    QBuffer buffer { &bytes };
    QImageReader reader;

    explicit Reader(const QByteArray &data)
        : bytes(data)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
        reader.setAllocationLimit(ImageDecoder::allocationLimitMegabytes);
    }
    bool allowed() { return reader.canRead() && isAllowedFormat(reader.format()); }
};

} // namespace

std::optional<QSize> ImageDecoder::pixelSize(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (isHeif(bytes))
        return HeifContext(bytes).size();
    Reader reader(bytes);
    if (!reader.allowed())
        return std::nullopt;
    const QSize size = reader.reader.size();
    return size.isValid() ? std::optional(size) : std::nullopt;
}

std::optional<QImage> ImageDecoder::decode(const QByteArray &bytes, int maximumSide)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (isHeif(bytes))
        return decodeHeif(bytes, maximumSide);
    Reader reader(bytes);
    if (!reader.allowed())
        return std::nullopt;
    const QSize size = reader.reader.size();
    if (!withinCap(size))
        return std::nullopt;
    const QSize target = scaledToFit(size, maximumSide);
    if (target != size)
        reader.reader.setScaledSize(target);
    QImage image = reader.reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace oravel
