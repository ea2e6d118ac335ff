#include "import/ImageResolution.h"

#include "QtPrinters.h"
#include "support/Async.h"
#include "support/ImageBytes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

using namespace oravel::ImagePipeline;

namespace oravel::ImagePipeline {
inline void PrintTo(const Resolution &r, std::ostream *os)
{
    *os << "Resolution{" << int(r.kind) << ", " << int(r.reason) << ", \"" << r.text.toStdString() << "\"}";
}
} // namespace oravel::ImagePipeline

namespace {

using oravel::test::encodedImage;
using oravel::test::testDataBytes;

// Recognition finds nothing in it, quickly.
QByteArray pictureWithoutText()
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 60));
    return encodedImage(image, "png");
}

ImageSlot openSlot(std::optional<QByteArray> imageData = std::nullopt)
{
    ImageSlot slot;
    slot.id = QStringLiteral("img-1");
    slot.source = Source::html;
    slot.src = QStringLiteral("https://example.test/chart.png");
    slot.context.heading = QStringLiteral("Sales");
    slot.imageData = std::move(imageData);
    return slot;
}

ImageSlot withAlt(const QString &alt)
{
    ImageSlot slot = openSlot();
    slot.altCandidates = { { AltSource::htmlAlt, alt } };
    return slot;
}

// Answers from a script and remembers what it was shown.
struct FakeDescriber {
    std::optional<QString> answer;
    std::shared_ptr<QList<PreparedImage>> seen = std::make_shared<QList<PreparedImage>>();

    CloudDescriber describer() const
    {
        return [answer = answer, seen = seen](PreparedImage image) -> QCoro::Task<std::optional<QString>> {
            seen->append(image);
            co_return answer;
        };
    }
};

ResolutionEnvironment online(const FakeDescriber &fake, bool preserveFailure = false)
{
    return { true, false, preserveFailure, fake.describer() };
}

} // namespace

TEST(ImageResolution, resolveGivesEachOutcome)
{
    const QByteArray slide = testDataBytes("import/slide.png");
    const QByteArray photo = pictureWithoutText();
    const QString slideText
        = QStringLiteral("Quarterly results at a glance\nRevenue grew twelve percent this year\n"
                         "Three new offices opened in spring\nCustomer support hours now extended");
    const FakeDescriber describes { QStringLiteral("  A bar chart of sales by quarter ") };
    const FakeDescriber blank { QStringLiteral("  ") };
    const FakeDescriber fails { std::nullopt };

    const struct {
        const char *name;
        ImageSlot slot;
        std::optional<QByteArray> given;
        ResolutionEnvironment environment;
        const FakeDescriber *describer;
        Resolution expected;
        bool describerCalled;
    } cases[] = {
        { "explicit empty alt", withAlt(QString()), std::nullopt, online(describes), &describes,
            Resolution::discarded(DiscardReason::explicitEmptyAlt), false },
        { "alt text", withAlt(QStringLiteral("A red bicycle")), std::nullopt, online(describes), &describes,
            Resolution::altText(QStringLiteral("Image: A red bicycle.")), false },
        { "legible slide", openSlot(slide), std::nullopt, online(describes), &describes,
            Resolution::ocrText(slideText), false },
        { "photo described", openSlot(photo), std::nullopt, online(describes), &describes,
            Resolution::cloudSummary(QStringLiteral("Image: A bar chart of sales by quarter.")), true },
        { "blank description", openSlot(photo), std::nullopt, online(blank), &blank, Resolution::skippedCue(),
            true },
        { "failed description", openSlot(photo), std::nullopt, online(fails), &fails,
            Resolution::skippedCue(), true },
        { "failed description kept", openSlot(photo), std::nullopt, online(fails, true), &fails,
            Resolution::retryableCloudFailure(), true },
        { "no bytes", openSlot(), std::nullopt, online(describes), &describes, Resolution::skippedCue(),
            false },
        { "empty bytes", openSlot(QByteArray()), std::nullopt, online(describes), &describes,
            Resolution::skippedCue(), false },
        { "empty given bytes", openSlot(slide), QByteArray(), online(describes), &describes,
            Resolution::skippedCue(), false },
        { "given bytes first", openSlot(photo), slide, online(describes), &describes,
            Resolution::ocrText(slideText), false },
        { "undecodable bytes", openSlot(QByteArrayLiteral("not an image")), std::nullopt, online(describes),
            &describes, Resolution::skippedCue(), false },
        { "enhance off", openSlot(photo), std::nullopt, { false, false, true, describes.describer() },
            &describes, Resolution::skippedCue(), false },
        { "offline", openSlot(photo), std::nullopt, { true, true, true, describes.describer() }, &describes,
            Resolution::skippedCue(), false },
        { "no describer", openSlot(photo), std::nullopt, { true, false, true, {} }, &describes,
            Resolution::skippedCue(), false },
    };
    for (const auto &c : cases) {
        c.describer->seen->clear();
        const Resolution outcome = oravel::test::await(resolve(c.slot, c.given, c.environment));
        EXPECT_EQ(outcome, c.expected) << c.name;
        EXPECT_EQ(!c.describer->seen->isEmpty(), c.describerCalled) << c.name;
    }
}

TEST(ImageResolution, describerGetsTheJpegAndTheSlotContext)
{
    const FakeDescriber describes { QStringLiteral("A photo") };
    oravel::test::await(resolve(openSlot(pictureWithoutText()), std::nullopt, online(describes)));
    ASSERT_EQ(describes.seen->size(), 1);
    const PreparedImage &sent = describes.seen->first();
    EXPECT_EQ(sent.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(sent.context, openSlot().context);
    EXPECT_EQ(QImage::fromData(sent.data, "jpeg").size(), QSize(sent.pixelWidth, sent.pixelHeight));
}

// A description is outside text: the image-mark characters could forge a slot
// marker in the reading, and a runaway answer would be read for minutes.
TEST(ImageResolution, descriptionsAreCleanedAndCapped)
{
    const FakeDescriber marked { QStringLiteral("A \uE001chart\uE004 of sales") };
    EXPECT_EQ(oravel::test::await(resolve(openSlot(pictureWithoutText()), std::nullopt, online(marked))),
        Resolution::cloudSummary(QStringLiteral("Image: A chart of sales.")));

    const FakeDescriber onlyMarks { QStringLiteral("\uE000\uE002") };
    EXPECT_EQ(oravel::test::await(resolve(openSlot(pictureWithoutText()), std::nullopt, online(onlyMarks))),
        Resolution::skippedCue());

    const QString longText = QString(maximumImageTextLength + 500, u'a');
    EXPECT_EQ(boundedImageText(longText).size(), maximumImageTextLength);
    // A pair that straddles the cut goes whole.
    const QString straddling = QString(maximumImageTextLength - 1, u'a') + QStringLiteral("\U0001F600");
    EXPECT_EQ(boundedImageText(straddling), QString(maximumImageTextLength - 1, u'a'));
}

TEST(ImageResolution, preparationScalesIntoTheClampedRange)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(30, 90, 160));
    const QByteArray bytes = encodedImage(photo, "jpeg");
    const Context context { QStringLiteral("Heading"), std::nullopt, std::nullopt };

    const struct {
        int maximum;
        QSize expected;
    } cases[] = { { 1024, { 1024, 768 } }, { 500, { 768, 576 } }, { 2000, { 1024, 768 } } };
    for (const auto &c : cases) {
        const auto prepared = prepare(bytes, context, c.maximum);
        ASSERT_TRUE(prepared) << c.maximum;
        EXPECT_EQ(QSize(prepared->pixelWidth, prepared->pixelHeight), c.expected) << c.maximum;
        EXPECT_EQ(prepared->mimeType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(prepared->context, context);
        QBuffer buffer;
        buffer.setData(prepared->data);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << c.maximum;
        EXPECT_EQ(reader.size(), c.expected) << c.maximum;
    }
}

TEST(ImageResolution, preparationFlattensTransparencyOnWhite)
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, Qt::black);
    painter.end();

    const auto prepared = prepare(encodedImage(image, "png"), {}, 1024);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(QSize(prepared->pixelWidth, prepared->pixelHeight), QSize(200, 100));
    const QImage decoded = QImage::fromData(prepared->data, "jpeg");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_FALSE(decoded.hasAlphaChannel());
    const QColor clear = decoded.pixelColor(150, 50);
    const QColor painted = decoded.pixelColor(50, 50);
    EXPECT_GT(std::min({ clear.red(), clear.green(), clear.blue() }), 245);
    EXPECT_LT(std::max({ painted.red(), painted.green(), painted.blue() }), 10);
}

TEST(ImageResolution, preparationRefusesWhatIsNoAcceptedImage)
{
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::red);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "empty", QByteArray() },
        { "text", QByteArrayLiteral("not an image at all") },
        { "truncated png", encodedImage(small, "png").left(20) },
        { "format outside the list", encodedImage(small, "ppm") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(prepare(c.bytes, {}, 1024), std::nullopt) << c.name;
}
