#include "import/ImageMetadata.h"

#include "QtPrinters.h"
#include "platform/image/ImageDecoder.h"
#include "support/ImageBytes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

using namespace oravel;
using namespace oravel::ImagePipeline;

namespace {

using test::encodedImage;

struct Captions {
    const char *iptc = nullptr;
    const char *description = nullptr;
    const char *comment = nullptr;
};

// A 200 by 100 JPEG carrying the given metadata.
QByteArray jpegWith(const Captions &captions)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray plain = encodedImage(image, "JPEG");
    auto file = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte *>(plain.constData()), long(plain.size()));
    file->readMetadata();
    if (captions.iptc)
        file->iptcData()["Iptc.Application2.Caption"] = captions.iptc;
    if (captions.description)
        file->exifData()["Exif.Image.ImageDescription"] = captions.description;
    if (captions.comment)
        file->exifData()["Exif.Photo.UserComment"] = std::string("charset=Ascii ") + captions.comment;
    file->writeMetadata();
    Exiv2::BasicIo &io = file->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf data = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char *>(data.pData_), data.size_);
}

TEST(ImageMetadata, captionCandidates)
{
    const auto text = [](const char *value) { return std::optional(QString::fromUtf8(value)); };
    const struct {
        const char *name;
        Captions captions;
        QList<AltCandidate> expected;
    } cases[] = {
        { "IPTC caption, blank TIFF description hides the comment", { "Harbour at dusk", "   ", "unused" },
            { { AltSource::iptcCaption, text("Harbour at dusk") } } },
        { "EXIF comment kept as stored", { nullptr, nullptr, " Boats at rest " },
            { { AltSource::exifDescription, text(" Boats at rest ") } } },
        { "both in order", { "Caption", "Description", nullptr },
            { { AltSource::iptcCaption, text("Caption") },
                { AltSource::exifDescription, text("Description") } } },
        { "blank IPTC caption", { "  ", nullptr, nullptr }, {} },
        { "nothing", {}, {} },
    };
    for (const auto &c : cases) {
        const ImageMetadata metadata = readMetadata(jpegWith(c.captions));
        EXPECT_EQ(metadata.pixelWidth, 200) << c.name;
        EXPECT_EQ(metadata.pixelHeight, 100) << c.name;
        EXPECT_EQ(metadata.captionCandidates, c.expected) << c.name;
    }
}

TEST(ImageMetadata, otherDataGivesNothing)
{
    for (const QByteArray &bytes : { QByteArray("not an image at all"), QByteArray(),
             QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>") }) {
        EXPECT_EQ(readMetadata(bytes), ImageMetadata {});
        EXPECT_EQ(imagePixelSize(bytes), std::nullopt);
    }
}

TEST(ImageMetadata, acceptedFormats)
{
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (const char *format : { "PNG", "JPEG", "WEBP", "TIFF", "BMP" })
        EXPECT_EQ(imagePixelSize(encodedImage(image, format)), std::pair(qint64(64), qint64(32))) << format;
    QFile gif(QStringLiteral(ORAVEL_TEST_DATA "/import/small.gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    EXPECT_EQ(imagePixelSize(gif.readAll()), std::pair(qint64(64), qint64(32)));
    // Formats Qt reads but the import does not accept.
    for (const char *format : { "PPM", "XPM", "ICO" })
        EXPECT_EQ(imagePixelSize(encodedImage(image, format)), std::nullopt) << format;
}

TEST(ImageMetadata, decodeScalesDownToTheLongerSide)
{
    QImage image(3000, 1500, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto decoded = ImageDecoder::decode(encodedImage(image, "PNG"), 1000);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(1000, 500));
}

TEST(ImageMetadata, heicThroughLibheif)
{
    QFile file(QStringLiteral(ORAVEL_TEST_DATA "/import/gradient.heic"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray heic = file.readAll();
    EXPECT_EQ(imagePixelSize(heic), std::pair(qint64(96), qint64(64)));
    const auto decoded = ImageDecoder::decode(heic, 48);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(48, 32));
}

} // namespace

#pragma GCC diagnostic pop
