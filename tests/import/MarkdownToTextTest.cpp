/*
 * Checks the conversion of Markdown into plain text plus a list of image slots. Most tests go
 * through convert and look at a slot's address, alt text, source and the heading above it; others
 * make sure that text without a real image comes back untouched. Only the last test passes a
 * folder and writes a picture to disk, to see local image files being read.
 */
#include "import/MarkdownToText.h"

#include "ConversionSupport.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;
using oravel::test::marker;
using AltSource = ImagePipeline::AltSource;

namespace {

// Without a folder, as in most tests, a relative address has nothing to be resolved against.
ConvertedText convert(const char *markdown, const std::optional<QString> &folder = std::nullopt)
{
    return markdownToText(QString::fromUtf8(markdown), folder);
}

TEST(MarkdownToText, textWithoutImagesIsUnchanged)
{
    // Headings, emphasis, links and list items are left as Markdown at this stage; comparing the
    // whole result also proves that the slot list is empty.
    const QString text = QStringLiteral("# Title\n\nSome *emphasis* and a [link](x.md).\n- item\n");
    EXPECT_EQ(markdownToText(text, std::nullopt), (ConvertedText { text, {} }));
}

TEST(MarkdownToText, images)
{
    // An absent alt differs from an empty one: "![]" must give no text at all, not an empty
    // string.
    const struct {
        const char *name;
        const char *markdown;
        std::optional<QString> src;
        std::optional<QString> alt;
        ImagePipeline::Source source;
    } cases[] = {
        { "plain", "![A red car](https://x.org/car.png)", QStringLiteral("https://x.org/car.png"),
            QStringLiteral("A red car"), ImagePipeline::Source::markdown },
        { "empty brackets: alt absent", "![](https://x.org/car.png)", QStringLiteral("https://x.org/car.png"),
            std::nullopt, ImagePipeline::Source::markdown },
        { "angle brackets", "![Car]( <https://x.org/car.png> )", QStringLiteral("https://x.org/car.png"),
            QStringLiteral("Car"), ImagePipeline::Source::markdown },
        { "title ignored", "![Car](https://x.org/car.png \"The title\")",
            QStringLiteral("https://x.org/car.png"), QStringLiteral("Car"), ImagePipeline::Source::markdown },
        { "html img", "<IMG src=\"https://x.org/car.png\" alt=\"Car\" width=\"300\">",
            QStringLiteral("https://x.org/car.png"), QStringLiteral("Car"), ImagePipeline::Source::html },
    };
    for (const auto &c : cases) {
        const ConvertedText result = convert(c.markdown);
        // ASSERT because the next line indexes the list; a failure ends the whole test, so later
        // rows are not run.
        ASSERT_EQ(result.imageSlots.size(), 1) << c.name;
        const ImagePipeline::ImageSlot &slot = result.imageSlots[0];
        EXPECT_EQ(slot.src, c.src) << c.name;
        EXPECT_EQ(slot.source, c.source) << c.name;
        // The candidate has to exist even when the brackets are empty; its text is what is absent
        // then.
        ASSERT_FALSE(slot.altCandidates.isEmpty()) << c.name;
        EXPECT_EQ(slot.altCandidates[0].text, c.alt) << c.name;
    }
    // value(0) gives a default slot if the list is empty, where an index would be out of range. No
    // picture is read here, so 300 comes from the width attribute.
    EXPECT_EQ(convert("<img src='a.png' width='300' height='200'>").imageSlots.value(0).pixelWidth, 300);
}

TEST(MarkdownToText, notImages)
{
    // What spoils them, in order: a space inside the address, a space between "]" and "(", no
    // closing bracket, and no opening bracket.
    for (const char *markdown :
        { "![Car](https://x.org/my car.png)", "![Car] (x.png)", "![unclosed(x.png)", "!Car](x.png)" }) {
        const ConvertedText result = convert(markdown);
        EXPECT_TRUE(result.imageSlots.isEmpty()) << markdown;
        EXPECT_EQ(result.text, QString::fromUtf8(markdown)) << markdown;
    }
}

TEST(MarkdownToText, headingsGiveImageContext)
{
    // "#Not a heading" lacks the space after its hash, so "Setup steps" still holds for the second
    // image. The closing hashes are no part of the heading.
    const ConvertedText result
        = convert("Intro.\n\n## Setup steps ##\nFirst step.\n\n![Wiring diagram](https://x.org/w.png)\n\n"
                  "#Not a heading\n\n![Second diagram](https://x.org/v.png)");
    ASSERT_EQ(result.imageSlots.size(), 2);
    EXPECT_EQ(result.imageSlots[0].context.heading, QStringLiteral("Setup steps"));
    EXPECT_EQ(result.imageSlots[0].context.sentenceBefore, QStringLiteral("First step."));
    EXPECT_EQ(result.imageSlots[1].context.heading, QStringLiteral("Setup steps"));
    // Four line breaks follow "First step.": two from the source and two put before the image,
    // which gets a paragraph of its own.
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("Intro.\n\n## Setup steps ##\nFirst step.\n\n\n\n")));
    EXPECT_TRUE(result.text.contains(marker("image-0", "Image: Wiring diagram.")));
}

TEST(MarkdownToText, headingEdgeCases)
{
    // Closing hashes need no space before them, so "# C#" gives "C", but in "# C# tips" the hash
    // is followed by more text and stays. More than six hashes make no heading. The white space
    // after the hashes may be a line break, which lets the next line become the heading.
    const struct {
        const char *name;
        const char *markdown;
        std::optional<QString> heading;
    } cases[] = {
        { "closing hashes dropped", "### Title ###   \n![a b](https://x.org/i.png)",
            QStringLiteral("Title") },
        { "hash inside the text", "# C# tips\n![a b](https://x.org/i.png)", QStringLiteral("C# tips") },
        { "trailing hash joined to a word", "# C#\n![a b](https://x.org/i.png)", QStringLiteral("C") },
        { "seven hashes", "####### Seven\n![a b](https://x.org/i.png)", std::nullopt },
        { "white space may cross a line", "#\nNext line\n![a b](https://x.org/i.png)",
            QStringLiteral("Next line") },
        { "long run of spaces", "# A                              B   \n![a b](https://x.org/i.png)",
            QStringLiteral("A                              B") },
    };
    for (const auto &c : cases) {
        const ConvertedText result = convert(c.markdown);
        ASSERT_EQ(result.imageSlots.size(), 1) << c.name;
        EXPECT_EQ(result.imageSlots[0].context.heading, c.heading) << c.name;
    }
}

TEST(MarkdownToText, localImagesAreRead)
{
    // The folder is deleted when this object goes out of scope, so it has to outlive the
    // conversion.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("pic.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(oravel::test::pngBytes(120, 90));
    // QFile buffers its writes; closing puts the bytes on disk before convert reads them.
    file.close();
    const ConvertedText result = convert("![A chart](pic.png) ![Up](../pic.png)", dir.path());
    ASSERT_EQ(result.imageSlots.size(), 2);
    EXPECT_TRUE(result.imageSlots[0].imageData);
    EXPECT_EQ(result.imageSlots[0].pixelWidth, 120);
    // The slot keeps the address as written, not the resolved path.
    EXPECT_EQ(result.imageSlots[0].src, QStringLiteral("pic.png"));
    // "../pic.png" leads out of the folder: it still gets its slot, in order, but no bytes.
    EXPECT_FALSE(result.imageSlots[1].imageData);
}

} // namespace
