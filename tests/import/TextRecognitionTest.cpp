#include "import/TextRecognition.h"

#include "QtPrinters.h"
#include "support/Async.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace oravel::ImagePipeline;

namespace {

QByteArray fixtureBytes(const char *name)
{
    QFile file(QStringLiteral(ORAVEL_TEST_DATA "/import/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Calibration on labelled pictures (made by make_images.sh): text meant to be read aloud is
// accepted, pictures without text are not. Text lines score about 0.96 with this engine,
// stray marks in photos and noise below 0.5, so the 0.6 mean threshold holds.
TEST(TextRecognition, acceptsTextPicturesAndRejectsOthers)
{
    const struct {
        const char *file;
        bool accepted;
    } cases[] = { { "slide.png", true }, { "screenshot.png", true }, { "sign.jpg", true },
        { "photo.jpg", false }, { "noise.png", false }, { "icon.png", false } };
    for (const auto &c : cases) {
        const auto result = recognizeTextNow(fixtureBytes(c.file));
        EXPECT_EQ(result && acceptOCR(*result), c.accepted) << c.file;
    }
}

TEST(TextRecognition, readsLinesInOrderWithTheImageSize)
{
    const auto result = oravel::test::await(recognizeText(fixtureBytes("slide.png")));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lines,
        (QStringList { QStringLiteral("Quarterly results at a glance"),
            QStringLiteral("Revenue grew twelve percent this year"),
            QStringLiteral("Three new offices opened in spring"),
            QStringLiteral("Customer support hours now extended") }));
    EXPECT_EQ(result->pixelWidth, 1280);
    EXPECT_EQ(result->pixelHeight, 720);
    EXPECT_EQ(recognizeTextNow("not an image"), std::nullopt);
}

OCRLine line(const char *text, double midY, double minX)
{
    return { QString::fromUtf8(text), 0.9, midY, minX, 0.01 };
}

QStringList texts(const QList<OCRLine> &lines)
{
    QStringList out;
    for (const OCRLine &l : lines)
        out.append(l.line);
    return out;
}

TEST(TextRecognition, readingOrder)
{
    const struct {
        const char *name;
        QList<OCRLine> lines;
        QStringList order;
    } cases[] = {
        { "same row read left to right", { line("right", 0.500, 0.6), line("left", 0.508, 0.1) },
            { QStringLiteral("left"), QStringLiteral("right") } },
        { "higher line first", { line("low", 0.50, 0.1), line("high", 0.52, 0.6) },
            { QStringLiteral("high"), QStringLiteral("low") } },
        { "equal x keeps the given order", { line("a", 0.500, 0.2), line("b", 0.505, 0.2) },
            { QStringLiteral("a"), QStringLiteral("b") } },
        { "rows then columns",
            { line("c2", 0.30, 0.5), line("a1", 0.90, 0.1), line("b1", 0.60, 0.1), line("a2", 0.895, 0.5),
                line("c1", 0.305, 0.1) },
            { QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1"), QStringLiteral("c1"),
                QStringLiteral("c2") } },
        // Not transitive: a~b and b~c but not a~c. Chained into one row, read by x.
        { "chained row", { line("c", 0.484, 0.1), line("a", 0.500, 0.9), line("b", 0.492, 0.5) },
            { QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a") } },
    };
    for (auto c : cases) {
        sortIntoReadingOrder(c.lines);
        EXPECT_EQ(texts(c.lines), c.order) << c.name;
    }
}

OCRResult result(QStringList lines, double confidence, double coverage,
    std::optional<qint64> w = std::nullopt, std::optional<qint64> h = std::nullopt)
{
    return { std::move(lines), confidence, coverage, w, h };
}

QStringList repeatedLines(int count, int length, QChar c = u'a')
{
    return QStringList(count, QString(length, c));
}

TEST(TextRecognition, acceptanceRules)
{
    const struct {
        const char *name;
        OCRResult result;
        bool accepted;
    } cases[] = {
        { "39 characters", result({ QString(39, u'a') }, 0.99, 1.0), false },
        { "40 on 4 lines without size", result(repeatedLines(4, 10), 0.9, 0.015), true },
        { "40 on 4 lines in 12 megapixels", result(repeatedLines(4, 10), 0.9, 0.015, 4000, 3000), false },
        { "160 in 12 megapixels", result(repeatedLines(4, 40), 0.9, 0.0, 4000, 3000), true },
        { "confidence 0.59", result(repeatedLines(4, 40), 0.59, 0.5), false },
        { "digits only", result(repeatedLines(4, 40, u'7'), 0.99, 0.5), false },
        { "3 lines, 80, coverage 0.03",
            result({ QString(30, u'a'), QString(30, u'b'), QString(20, u'c') }, 0.9, 0.03), true },
        { "3 lines, 80, coverage 0.029",
            result({ QString(30, u'a'), QString(30, u'b'), QString(20, u'c') }, 0.9, 0.029), false },
        { "2 lines, 159", result({ QString(80, u'a'), QString(79, u'b') }, 0.9, 1.0), false },
        { "whitespace only", result(repeatedLines(4, 40, u' '), 0.9, 1.0), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(acceptOCR(c.result), c.accepted) << c.name;
}

} // namespace
