#include "import/ImagePlacement.h"

#include "ConversionSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

PendingImage pending(
    qsizetype index, std::optional<QString> alt, std::optional<QString> caption = std::nullopt)
{
    ImagePipeline::ImageSlot slot;
    slot.id = QStringLiteral("image-") + QString::number(index);
    slot.source = ImagePipeline::Source::html;
    slot.altCandidates.append({ ImagePipeline::AltSource::htmlAlt, std::move(alt) });
    if (caption)
        slot.altCandidates.append({ ImagePipeline::AltSource::figcaption, caption });
    return { slot, caption };
}

QString between(qsizetype index)
{
    return QStringLiteral("\n\n") + imagePlaceholder(index) + QStringLiteral("\n\n");
}

TEST(ImagePlacement, contextAtTheEdgesAndLongSentences)
{
    const QString longSentence = QString(500, u'w') + u'.';
    const QString text = between(0) + QStringLiteral("Middle one.") + between(1) + longSentence + between(2);
    const ConvertedText result = placeImages(text,
        { pending(0, QStringLiteral("First")), pending(1, QStringLiteral("Second")),
            pending(2, QStringLiteral("Third")) });
    ASSERT_EQ(result.imageSlots.size(), 3);
    EXPECT_EQ(result.imageSlots[0].context.sentenceBefore, std::nullopt);
    EXPECT_EQ(result.imageSlots[0].context.sentenceAfter, QStringLiteral("Middle one."));
    EXPECT_EQ(result.imageSlots[1].context.sentenceAfter, QString(280, u'w'));
    EXPECT_EQ(result.imageSlots[2].context.sentenceBefore, QString(280, u'w'));
    EXPECT_EQ(result.imageSlots[2].context.sentenceAfter, std::nullopt);
}

TEST(ImagePlacement, replacements)
{
    const QString text = QStringLiteral("A.") + between(0) + QStringLiteral("B.") + between(1)
        + QStringLiteral("C.") + between(2) + between(3);
    const ConvertedText result = placeImages(text,
        { pending(0, QString(), QStringLiteral("Discarded caption")), pending(1, QString()),
            pending(2, QStringLiteral("Own alt"), QStringLiteral("Cap")), pending(3, std::nullopt) });
    EXPECT_EQ(oravel::test::blocksOf(result.text),
        (QStringList { QStringLiteral("A."), QStringLiteral("Discarded caption"), QStringLiteral("B."),
            QStringLiteral("C."), oravel::test::marker("image-2", "Image: Own alt."), QStringLiteral("Cap"),
            oravel::test::marker("image-3", "Uncaptioned image skipped.") }));
    ASSERT_EQ(result.imageSlots.size(), 2);
    // Ids keep their gaps.
    EXPECT_EQ(result.imageSlots[0].id, QStringLiteral("image-2"));
    EXPECT_EQ(result.imageSlots[1].id, QStringLiteral("image-3"));
}

TEST(ImagePlacement, lostPlaceholderKeepsTheSlot)
{
    const ConvertedText result
        = placeImages(QStringLiteral("No placeholder here."), { pending(0, std::nullopt) });
    ASSERT_EQ(result.imageSlots.size(), 1);
    EXPECT_EQ(result.imageSlots[0].context, ImagePipeline::Context {});
    EXPECT_EQ(result.text, QStringLiteral("No placeholder here."));
}

TEST(ImagePlacement, markers)
{
    EXPECT_EQ(imageSlotMarker(QStringLiteral("image-0"), QStringLiteral("Line one\n  \n\nLine two\ue004end")),
        QStringLiteral("\ue002ORVIMGSLOT:image-0\ue003Line one\nLine two end\ue004"));
    EXPECT_EQ(imageSlotMarker(QStringLiteral("image-1"), QStringLiteral("\ue002ORVIMGSLOT:x\ue003y")),
        QStringLiteral("\ue002ORVIMGSLOT:image-1\ue003 x y\ue004"));
}

TEST(ImagePlacement, cleaningRemovesOnlyTheMarkCharacters)
{
    EXPECT_EQ(removeImageMarkCharacters(QStringLiteral("a\ue000b\ue001c\ue002d\ue003e\ue004f\ue005")),
        QStringLiteral("abcdef\ue005"));
}

} // namespace
