#include "import/ImageClassification.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace oravel::ImagePipeline;

namespace {

std::optional<QString> text(const char *value)
{
    return value ? std::optional(QString::fromUtf8(value)) : std::nullopt;
}

ImageSlot slot(QList<AltCandidate> candidates = {}, const char *src = nullptr)
{
    ImageSlot s;
    s.id = QStringLiteral("image-0");
    s.source = Source::html;
    s.src = text(src);
    s.altCandidates = std::move(candidates);
    return s;
}

ImageSlot sized(std::optional<qint64> w, std::optional<qint64> h)
{
    ImageSlot s = slot();
    s.pixelWidth = w;
    s.pixelHeight = h;
    return s;
}

TEST(ImageClassification, discardRulesInOrder)
{
    ImageSlot hidden = slot({ { AltSource::htmlAlt, text("Diagram of the water cycle") } });
    hidden.ariaHidden = true;
    ImageSlot presentation = slot();
    presentation.role = QStringLiteral("Presentation");
    ImageSlot spacedRole = slot();
    spacedRole.role = QStringLiteral(" none");
    ImageSlot blankIptc = slot({ { AltSource::iptcCaption, text("  ") } });

    const struct {
        const char *name;
        ImageSlot slot;
        Classification expected;
    } cases[] = {
        { "aria-hidden wins", hidden, Classification::discarded(DiscardReason::ariaHidden) },
        { "presentation role", presentation, Classification::discarded(DiscardReason::presentationRole) },
        { "role with a space", spacedRole, Classification::needsResolution() },
        { "empty alt beats a caption",
            slot({ { AltSource::htmlAlt, text("") }, { AltSource::figcaption, text("Sales by region") } }),
            Classification::discarded(DiscardReason::explicitEmptyAlt) },
        { "blank metadata caption is skipped", blankIptc, Classification::needsResolution() },
        { "junk alt falls back to the caption",
            slot({ { AltSource::htmlAlt, text("IMG_1234") },
                { AltSource::figcaption, text("Sales by region") } }),
            Classification::validAlt(QStringLiteral("Image: Sales by region."),
                QStringLiteral("Sales by region"), AltSource::figcaption) },
        { "absent markdown alt", slot({ { AltSource::markdownAlt, std::nullopt } }),
            Classification::needsResolution() },
        { "30x30", sized(30, 30), Classification::discarded(DiscardReason::tooSmall) },
        { "47x47", sized(47, 47), Classification::discarded(DiscardReason::tooSmall) },
        { "48x48", sized(48, 48), Classification::needsResolution() },
        { "width 2 only", sized(2, std::nullopt), Classification::discarded(DiscardReason::tooSmall) },
        { "height 3 only", sized(std::nullopt, 3), Classification::needsResolution() },
        { "1000x100", sized(1000, 100), Classification::discarded(DiscardReason::extremeAspectRatio) },
        { "800x100", sized(800, 100), Classification::needsResolution() },
        { "2x48", sized(2, 48), Classification::discarded(DiscardReason::extremeAspectRatio) },
        { "0x500", sized(0, 500), Classification::needsResolution() },
        { "decorative name", slot({}, "/img/spacer.gif"),
            Classification::discarded(DiscardReason::decorativeFilename) },
        { "nothing known", slot(), Classification::needsResolution() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(classify(c.slot), c.expected) << c.name;
}

TEST(ImageClassification, junkAlternativeTexts)
{
    const struct {
        const char *alt;
        const char *src;
        bool junk;
    } cases[] = {
        { "Sunset", "photos/sunset.jpg?w=300", true },
        { "sunset 2", "Sunset-2.png", true },
        { "photo 12", nullptr, true },
        { "1920 × 1080 px", nullptr, true },
        { "Screenshot 2024-05-01 at 10.15", nullptr, true },
        { "user_avatar_2024_final_v2", nullptr, true },
        { "a1b2c3d4e5f60718", nullptr, true },
        { "---", nullptr, true },
        { "https://example.com/a", nullptr, true },
        { "www.example.com", nullptr, true },
        { "chart.PNG", nullptr, true },
        { "2024-05-01 10:15", nullptr, true },
        { "3f2504e0-4f89-11d3-9a0c-0305e82c3301", nullptr, true },
        { "a..b..c!!", nullptr, true },
        { "a.b.c.d.e!!", nullptr, false },
        { "Diagram of the water cycle", nullptr, false },
        { "Sunset over the bay", "photos/sunset.jpg", false },
        { "Éclair au café", nullptr, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isJunkAlt(QString::fromUtf8(c.alt), text(c.src)), c.junk) << c.alt;
}

TEST(ImageClassification, decorativeFileNames)
{
    const struct {
        const char *src;
        bool decorative;
    } cases[] = {
        { "tracking-pixel.gif", true },
        { "pixel.png", true },
        { "spacer.gif", true },
        { "a/b/1x1.gif?x=1", true },
        { "pixels.png", false },
        { "pixel-art.png", false },
        { "Divider_Line.svg", true },
        { "photo.jpg#blank", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isDecorativeFilename(QString::fromUtf8(c.src)), c.decorative) << c.src;
}

TEST(ImageClassification, spokenLabels)
{
    EXPECT_EQ(spokenLabel(QStringLiteral("image: a red car")), QStringLiteral("Image: a red car."));
    EXPECT_EQ(spokenLabel(QStringLiteral("A red car!")), QStringLiteral("Image: A red car!"));
    EXPECT_EQ(spokenLabel(QStringLiteral("IMAGE:chart")), QStringLiteral("Image:chart."));
    EXPECT_EQ(spokenLabel(QStringLiteral("  Why? ")), QStringLiteral("Image: Why?"));
}

TEST(ImageClassification, sourceFileNames)
{
    EXPECT_EQ(sourceFileName(QStringLiteral("https://x.org/a/b.png?size=2#top")), QStringLiteral("b.png"));
    EXPECT_EQ(sourceFileName(QStringLiteral("dir/")), QStringLiteral("dir"));
    EXPECT_EQ(sourceFileName(QStringLiteral("///")), QStringLiteral("///"));
    EXPECT_EQ(sourceFileName(QStringLiteral("a%20b.png")), QStringLiteral("a%20b.png"));
}

TEST(ImageClassification, rawValuesRoundTrip)
{
    for (Source s : oravel::EnumCases<Source>::all)
        EXPECT_EQ(oravel::fromRawValue<Source>(rawValue(s)), s);
    for (DiscardReason r : oravel::EnumCases<DiscardReason>::all)
        EXPECT_EQ(oravel::fromRawValue<DiscardReason>(rawValue(r)), r);
    EXPECT_EQ(oravel::fromRawValue<Source>(u"Html"), std::nullopt);
}

} // namespace
