/*
 * Checks how raw HTML is taken out of Markdown before the text is read. The table compares the
 * string from dropMarkdownRawHtml with the exact expected one, white space included. The second
 * test takes a page on through markdownToText and annotate and looks at the sentences that would
 * be spoken.
 */
#include "import/MarkdownRawHtml.h"

#include "import/MarkdownToText.h"
#include "model/TextPipeline.h"

#include <gtest/gtest.h>

using namespace oravel::TextPipeline;

namespace {

TEST(MarkdownRawHtml, DropsCommentsAndTagsKeepingText)
{
    // In the details row, "More" is followed by four line breaks: two from the source and two that
    // stand for the closing summary tag. In the entities row, characters with a Markdown meaning
    // come out with a backslash, so "&ast;" gives a literal star and cannot start emphasis, while
    // the dash needs none.
    const struct {
        const char *name;
        const char16_t *markdown;
        const char16_t *shown;
    } cases[] = {
        { "comment", u"Intro <!-- YAML\nadded: v0.1.94 --> text", u"Intro  text" },
        { "details block", u"<details>\n<summary>More</summary>\n\nHidden text.\n</details>\n",
            u"\nMore\n\n\n\nHidden text.\n\n\n\n" },
        { "inline tags and br", u"a <b>bold</b> line<br>next <span class=\"x\">s</span>",
            u"a bold line next s" },
        { "self-closing and attributes", u"<a href='x' title=\"t > u\">link</a><hr/>", u"link" },
        { "img stays for the image reader", u"<img src=\"a.png\">", u"<img src=\"a.png\">" },
        { "autolinks and comparisons stay", u"<https://x.org> and a < b > c and <3",
            u"<https://x.org> and a < b > c and <3" },
        { "code span stays", u"Use `<br>` and `&amp;`", u"Use `<br>` and `&amp;`" },
        { "fenced code stays", u"```\n<!-- c -->\n&amp;\n```\n<!-- gone -->",
            u"```\n<!-- c -->\n&amp;\n```\n" },
        { "indented code stays", u"Syntax:\n\n\thead <steps> <start pitch>\n    &amp; <b>\n\n<b>x</b>",
            u"Syntax:\n\n\thead <steps> <start pitch>\n    &amp; <b>\n\nx" },
        { "a list item's indented paragraph is no code", u"- item\n\n    <b>more</b> of it",
            u"- item\n\n    more of it" },
        { "an indented line carrying on a paragraph is no code", u"Text\n    <b>more</b>",
            u"Text\n    more" },
        { "escaped angle stays", u"\\<b> and \\&amp;", u"\\<b> and \\&amp;" },
        { "entities give literal characters", u"&mdash; &ast;not emphasis&ast; &lt;b&gt;",
            u"\u2014 \\*not emphasis\\* \\<b\\>" },
        { "unclosed comment stays", u"a <!-- b", u"a <!-- b" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(dropMarkdownRawHtml(QString::fromUtf16(c.markdown)), QString::fromUtf16(c.shown)) << c.name;
}

TEST(MarkdownRawHtml, ReadingHearsNoMarkup)
{
    const QString page = u"# API\n\n<!-- YAML\nadded: v0.1.94\n-->\n\n<details><summary>Options</summary>\n\n"
                         u"Use &lt;file&gt; &amp; *path* &#64; home.\n\n</details>\n"_qs;
    QStringList spoken;
    for (const AnnotatedSentence &sentence : annotate(markdownToText(page, std::nullopt).text))
        spoken.append(sentence.text);
    // "Options" has no full stop, yet it is a sentence of its own and does not run into the next
    // paragraph.
    EXPECT_EQ(spoken, (QStringList { u"API"_qs, u"Options"_qs, u"Use <file> & path @ home."_qs }));
}

} // namespace
