/*
 * Pulls the caption texts out of an image's embedded metadata, given the file's bytes in memory.
 * ImageCaptionReader::read sets up exiv2, parses the metadata and looks up one IPTC and two Exif
 * entries, each independent of the others. Empty or unreadable input gives an empty result, never
 * an exception from the parsing.
 */
#include "platform/image/ImageCaptionReader.h"

#include <mutex>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace oravel {

namespace {

void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // exiv2 reports every oddity of a file on stderr; its XMP parser must be set up once per process.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // call_once makes threads arriving together wait until the setup is done, as it is not
        // thread-safe itself.
        Exiv2::XmpParser::initialize();
    });
}

// Key is the exiv2 key class that fits the data. An entry that is present but blank gives an empty
// string, not nullopt.
template <typename Key, typename Data> std::optional<QString> textOf(const Data &data, const char *key)
{
    const auto it = data.findKey(Key(key));
    if (it == data.end())
        return std::nullopt;
    return QString::fromStdString(it->toString());
}

std::optional<QString> userComment(const Exiv2::ExifData &exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    if (it == exif.end())
        return std::nullopt;
    // This value type stores a character-set marker before the text; comment() leaves it out,
    // while toString() would show it.
    if (const auto *comment = dynamic_cast<const Exiv2::CommentValue *>(&it->value()))
        return QString::fromStdString(comment->comment());
    return QString::fromStdString(it->toString());
}

} // namespace

ImageCaptions ImageCaptionReader::read(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
        if (!image.get())
            return {};
        // Opening only recognizes the format; the metadata containers stay empty until this call.
        image->readMetadata();
        return { textOf<Exiv2::IptcKey>(image->iptcData(), "Iptc.Application2.Caption"),
            textOf<Exiv2::ExifKey>(image->exifData(), "Exif.Image.ImageDescription"),
            userComment(image->exifData()) };
    } catch (...) {
        // Damaged metadata is no caption.
        return {};
    }
}

} // namespace oravel

#pragma GCC diagnostic pop
