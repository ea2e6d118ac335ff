/*
 * Checks the conversion of reading text to the styled HTML shown in the transcript, and the plain
 * text of callout rows. Markdown goes through styledInline, while styledRuns takes runs that are
 * already parsed, which lets a test set a link or intent directly. Assertions mostly look for
 * fragments, so the surrounding markup may change without breaking them.
 */
#include "ui/TranscriptText.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

namespace oravel {
namespace {

// Expected colours are taken from this palette rather than written as literals, so a theme change
// doesn't break the tests.
const ThemeColors colors = ThemeColors::light();

TEST(TranscriptText, EscapesEveryCharacterOfTheReading)
{
    // HTML in a reading has to show up as literal characters. If a tag passed through, the text
    // item would render it as markup.
    const QString styled = TranscriptText::styledInline(
        QStringLiteral("<img src=\"https://tracker.example/p.png\"> & <b>bold</b>"), false, colors);
    EXPECT_FALSE(styled.contains(QStringLiteral("<img")));
    EXPECT_FALSE(styled.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(styled.contains(QStringLiteral("&lt;img")));
    EXPECT_TRUE(styled.contains(QStringLiteral("&amp;")));
}

TEST(TranscriptText, MarkdownImageBecomesItsAlternativeText)
{
    const QString styled = TranscriptText::styledInline(
        QStringLiteral("See ![a red chart](https://x.example/c.png) here"), false, colors);
    // An exact match: the image leaves its alternative text inline, with no tag and no address.
    EXPECT_EQ(styled, QStringLiteral("See a red chart here"));
}

TEST(TranscriptText, LinksAndCodeByHighlight)
{
    const QString markdown = QStringLiteral("[site](https://oravel.app) and `code`");
    const QString resting = TranscriptText::styledInline(markdown, false, colors);
    EXPECT_TRUE(resting.contains(QStringLiteral("<a href=\"https://oravel.app\">")));
    EXPECT_TRUE(resting.contains(QStringLiteral("color:") + colors.accent.name()));
    EXPECT_TRUE(resting.contains(QStringLiteral("background-color:") + colors.surface.name()));

    // The same markdown with only the highlight flag flipped. The anchor colour and code
    // background go, while the monospace font stays, so code remains recognisable.
    const QString highlighted = TranscriptText::styledInline(markdown, true, colors);
    EXPECT_FALSE(highlighted.contains(colors.accent.name())) << "links lose their colour";
    EXPECT_FALSE(highlighted.contains(QStringLiteral("background-color"))) << "code loses its background";
    EXPECT_TRUE(highlighted.contains(QStringLiteral("font-family:monospace")));
}

TEST(TranscriptText, OnlyWebAndMailLinksBecomeAnchors)
{
    struct Row {
        const char *url;
        bool openable;
    };
    const Row rows[] = {
        { "https://oravel.app/x", true },
        { "http://oravel.app", true },
        { "mailto:hi@oravel.app", true },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "oravel://play?inbox=1", false },
    };
    for (const Row &row : rows) {
        const QUrl url(QString::fromUtf8(row.url));
        // One URL goes through both the predicate and the renderer, so the two can't drift apart:
        // a link that isn't openable must also get no anchor.
        EXPECT_EQ(TranscriptText::isOpenableLink(url), row.openable) << row.url;
        const QString styled = TranscriptText::styledRuns(
            { TranscriptRun { .text = QStringLiteral("x"), .link = url } }, false, colors);
        EXPECT_EQ(styled.contains(QStringLiteral("<a ")), row.openable) << row.url;
    }
}

TEST(TranscriptText, RunsKeepTheirPresentation)
{
    const QList<TranscriptRun> runs {
        { .text = QStringLiteral("a"), .intent = TranscriptRun::emphasized },
        { .text = QStringLiteral("b"), .intent = TranscriptRun::stronglyEmphasized },
        { .text = QStringLiteral("c"), .intent = TranscriptRun::strikethrough },
    };
    const QString styled = TranscriptText::styledRuns(runs, false, colors);
    // The pattern runs from the style's last declaration through the closing quote to the text,
    // which ties the style to its own run; a match elsewhere in the string wouldn't do.
    EXPECT_TRUE(styled.contains(QStringLiteral("font-style:italic;\">a<")));
    EXPECT_TRUE(styled.contains(QStringLiteral("font-weight:bold;\">b<")));
    EXPECT_TRUE(styled.contains(QStringLiteral("line-through;\">c<")));
}

TEST(TranscriptText, CalloutRowTexts)
{
    struct Row {
        const char *text;
        bool isImage;
        const char *expected;
    };
    // The image prefix is matched in any case and trimmed, and text without it is kept. For
    // tables, cells are trimmed, empty ones dropped and the rest joined with a bullet, so "|  | x
    // |" gives "x". Separator rows and rows without content give an empty string.
    const Row rows[] = {
        { "  Image:   a cat on a mat ", true, "a cat on a mat" },
        { "IMAGE:dog", true, "dog" },
        { "A drawing", true, "A drawing" },
        { "| Name | Age |", false, "Name \u2022 Age" },
        { "|  | x |", false, "x" },
        { "| :--- | ---: |", false, "" },
        { "| |", false, "" },
        { "Caption without cells", false, "Caption without cells" },
    };
    for (const Row &row : rows) {
        EXPECT_EQ(TranscriptText::calloutRowText(test::sentence(QString::fromUtf8(row.text)), row.isImage),
            QString::fromUtf8(row.expected))
            << row.text;
    }
}

} // namespace
} // namespace oravel
