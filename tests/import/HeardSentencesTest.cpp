// What a listener hears of small HTML, Markdown, PDF and encoded documents: the sentences of the reading.

#include "ConversionSupport.h"
#include "import/HtmlToText.h"
#include "import/MarkdownToText.h"
#include "import/TextPipelineExtraction.h"
#include "model/TextPipeline.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

// One line per sentence; a table as "table: " and its rows, cells joined by " | ", rows by " / ";
// a list item with its bullet.
QStringList heard(const QString &prepared)
{
    QStringList lines;
    for (const AnnotatedSentence &sentence : annotate(prepared)) {
        if (sentence.table) {
            QStringList rows { sentence.table->headers.join(u" | ") };
            for (const QStringList &row : sentence.table->rows)
                rows.append(row.join(u" | "));
            lines.append(u"table: "_qs + rows.join(u" / "));
        } else if (sentence.transcriptBlock
            && sentence.transcriptBlock->kind == TranscriptBlock::Kind::bullet) {
            lines.append(u"\u2022 "_qs + sentence.text);
        } else {
            lines.append(sentence.text);
        }
    }
    return lines;
}

std::string shown(const QStringList &lines)
{
    return QString(u'[' + lines.join(u"] [") + u']').toStdString();
}

struct Case {
    const char *name;
    const char *input;
    QStringList sentences;
};

void expectHeard(const Case &c, const QStringList &actual)
{
    EXPECT_EQ(actual, c.sentences) << c.name << ": " << shown(actual);
}

QStringList heardHtml(const char *html)
{
    return heard(htmlToText(QString::fromUtf8(html), std::nullopt, std::nullopt).text);
}

TEST(HeardSentences, htmlCommentsAndDeclarationsAreNeverRead)
{
    const Case cases[] = {
        { "commented-out paragraph", "<p>New text.</p><!-- <p>Old English text that was replaced.</p> -->",
            { u"New text."_qs } },
        { "commented end tag inside a table",
            "<table><tr><th>Key</th><th>Action</th></tr><tr><td>q</td><td>Quit</td></tr><!-- </table> -->"
            "<tr><td>h</td><td>Help</td></tr></table><p>After the table.</p>",
            { u"table: Key | Action / q | Quit / h | Help"_qs, u"After the table."_qs } },
        { "doctype, XML declaration and CDATA",
            "<?xml version=\"1.0\"?><!DOCTYPE html><html><body><p>Text<![CDATA[ x < y ]]> "
            "here.</p></body></html>",
            { u"Text here."_qs } },
        { "empty comments", "<p>A<!-->B<!--->C.</p>", { u"ABC."_qs } },
        { "a comment holding a tag's end", "<p>One <!-- a > b --> two.</p>", { u"One two."_qs } },
        { "unterminated comment keeps the text after it", "<p>One.</p><!-- never closed <p>Two.</p>",
            { u"One."_qs, u"Two."_qs } },
    };
    for (const Case &c : cases)
        expectHeard(c, heardHtml(c.input));
}

TEST(HeardSentences, htmlSourceWhiteSpaceIsNotText)
{
    const Case cases[] = {
        { "tab-indented paragraph",
            "<body>\n\t<p>\n\tSome daemons that need to write\n\tfiles run as daemon.\n\t</p>\n"
            "\t<p>\n\tOthers run as root.\n\t</p>\n</body>",
            { u"Some daemons that need to write files run as daemon."_qs, u"Others run as root."_qs } },
        { "tabs between words", "<p>Name\tRole\nroot\tadmin</p>", { u"Name Role root admin"_qs } },
        { "indented list", "<ul>\n  <li>\n    First item\n  </li>\n  <li>Second\r\n\titem</li>\n</ul>",
            { u"First item"_qs, u"Second item"_qs } },
        { "form feed and carriage returns", "<p>a\fb\rc.</p>", { u"a b c."_qs } },
        { "end tags with white space before their end",
            "<DIV\nCLASS=\"REFSECT1\"\n><H2\n>Lang Tags</H2\n><P\n>Each font has a list.\n  "
            "</P\n><P\n>Another one.</P\n>",
            { u"Lang Tags"_qs, u"Each font has a list."_qs, u"Another one."_qs } },
        { "an indented table is still a table",
            "<table>\n  <tr>\n    <th>Name</th>\n    <th>Role</th>\n  </tr>\n  <tr>\n    <td>daemon</td>\n"
            "    <td>runs services</td>\n  </tr>\n</table>",
            { u"table: Name | Role / daemon | runs services"_qs } },
    };
    for (const Case &c : cases)
        expectHeard(c, heardHtml(c.input));
}

QStringList heardMarkdown(const char *markdown)
{
    return heard(markdownToText(QString::fromUtf8(markdown), std::nullopt).text);
}

TEST(HeardSentences, markdownBlockSyntaxIsNotRead)
{
    const Case cases[] = {
        { "YAML front matter", "---\ntitle: Notes\ntags: [a, b]\n---\nFirst line.", { u"First line."_qs } },
        { "a thematic break at the start is no front matter", "---\n\nText.\n\n---\nMore.",
            { u"Text."_qs, u"More."_qs } },
        { "setext headings", "Project\n=======\nIntro.\n\nUsage\n-----\nRun it.",
            { u"Project"_qs, u"Intro."_qs, u"Usage"_qs, u"Run it."_qs } },
        { "setext heading of two lines", "Harbour\nguide\n===\nText.", { u"Harbour guide"_qs, u"Text."_qs } },
        { "thematic breaks", "One.\n\n***\n\nTwo.\n- - -\nThree.\n___",
            { u"One."_qs, u"Two."_qs, u"Three."_qs } },
        { "reference links",
            "See the [guide][g], the [Guide][] and [g].\n\n[g]: https://example.org/guide \"The guide\"\n"
            "[guide]: <https://example.org/other>\n",
            { u"See the guide, the Guide and g."_qs } },
        { "an undefined reference stays as written", "Read [this][nowhere].",
            { u"Read [this][nowhere]."_qs } },
        { "fenced code", "Run:\n```js\nconst x = 1;\n```\n~~~\nmake all\n~~~\nDone.",
            { u"Run:"_qs, u"const x = 1;"_qs, u"make all"_qs, u"Done."_qs } },
        { "fenced code stays as written", "```\nname\n---\n[g]: kept\n```", { u"name --- [g]: kept"_qs } },
        { "a fence in a quote and a quote's empty line", "> First.\n>\n> ```sh\n> make\n> ```",
            { u"First."_qs, u"make"_qs } },
        { "linked image", "[![Build status](badge.svg)](https://ci.example.org/job) Builds pass.",
            { u"Image: Build status."_qs, u"Builds pass."_qs } },
        { "linked image by reference",
            "[![Build status][badge]][ci]\n\n[badge]: https://ci.example.org/badge.svg\n[ci]: "
            "https://ci.example.org",
            { u"Image: Build status."_qs } },
        { "footnotes at the end",
            "Kernels from 4.18[^1] work [^long].\n\n[^1]: Older ones may work.\n[^long]: A longer note\n"
            "  on two lines.\n\nMore text.",
            { u"Kernels from 4.18 work."_qs, u"More text."_qs, u"Older ones may work."_qs,
                u"A longer note on two lines."_qs } },
        { "list items carry on",
            "- Dredging is needed\n  before the summer timetable starts.\n- Second item\ngoes on.",
            { u"\u2022 Dredging is needed before the summer timetable starts."_qs,
                u"\u2022 Second item goes on."_qs } },
        { "a nested item is an item of its own", "- Outer item\n  - Inner item\n    wrapped.",
            { u"\u2022 Outer item"_qs, u"\u2022 Inner item wrapped."_qs } },
        { "table with images",
            "| Compression Speed vs Ratio | Decompression Speed |\n"
            "| ---------------------------|-------------------- |\n"
            "| ![Compression Speed vs Ratio](doc/images/CSpeed2.png) | ![Decompression "
            "Speed](doc/images/DSpeed3.png) |",
            { u"table: Compression Speed vs Ratio | Decompression Speed / Compression Speed vs Ratio | "
              u"Decompression Speed"_qs } },
        { "table cells with inline Markdown",
            "| Tool | Use |\n|---|---|\n| `zstd` | **fast**, see [the site][s] |\n| <img src=\"z.png\" "
            "alt=\"Logo\"> | x |\n\n"
            "[s]: https://example.org",
            { u"table: Tool | Use / zstd | fast, see the site / Logo | x"_qs } },
    };
    for (const Case &c : cases)
        expectHeard(c, heardMarkdown(c.input));
}

TEST(HeardSentences, markdownSetextHeadingLevels)
{
    QList<qint64> levels;
    for (const AnnotatedSentence &sentence :
        annotate(markdownToText(u"Title\n===\n\nPart\n---\nText."_qs, {}).text)) {
        if (sentence.transcriptBlock && sentence.transcriptBlock->kind == TranscriptBlock::Kind::heading)
            levels.append(sentence.transcriptBlock->level);
    }
    EXPECT_EQ(levels, (QList<qint64> { 1, 2 }));
}

TEST(HeardSentences, preformattedTextKeepsItsLines)
{
    const QString text = htmlToText(
        u"<p>Run:</p><pre>\n  make   all\n\tmake install\n</PRE><p>Done.</p>"_qs, std::nullopt, std::nullopt)
                             .text;
    EXPECT_TRUE(text.contains(u"\n  make   all\n\tmake install\n"_qs)) << text.toStdString();
}

class HeardFiles : public testing::Test {
protected:
    QStringList heardFile(const QString &name, const QByteArray &bytes)
    {
        const auto extracted = extractFile(QUrl::fromLocalFile(oravel::test::writtenFile(dir, name, bytes)));
        if (!extracted)
            return { u"refused: "_qs + FileImportError::userMessage(extracted.error()) };
        return heard(extracted->text);
    }

    QTemporaryDir dir;
};

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ORAVEL_TEST_DATA "/import/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Two pages of a man page: the footer 9 % from the bottom is not read, the "#" line is text,
// the lone bullets take their items, and the sentence over the page break is one.
TEST_F(HeardFiles, pdfManualPage)
{
    EXPECT_EQ(heardFile(u"tar.pdf"_qs, fixture("manual.pdf")),
        (QStringList { u"Comments are introduced with the # sign and extend to the end of the line."_qs,
            u"The shell keeps the following:"_qs,
            u"\u2022 open files inherited by the shell, as modified by the exec builtin"_qs,
            u"\u2022 the current working directory"_qs,
            u"A sentence that runs on across the page break stays one sentence."_qs }));
}

TEST_F(HeardFiles, htmlDeclaredEncodings)
{
    const QString unsupported = u"refused: "_qs
        + FileImportError::userMessage(SystemError::of(FileErrorCode::readInapplicableStringEncoding));
    const Case cases[] = {
        { "Latin-1 page with its meta charset",
            "<html><head><meta charset=\"ISO-8859-1\"><title>Caf\xe9</title></head>"
            "<body><p>Cr\xe8me br\xfbl\xe9"
            "e, \xa3"
            "3.</p></body></html>",
            { u"Caf\u00e9 Cr\u00e8me br\u00fbl\u00e9e, \u00a33."_qs } },
        { "Windows-1252 through http-equiv",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
            "<p>\x93Quoted\x94 \x96 fine.</p>",
            { u"\u201cQuoted\u201d \u2013 fine."_qs } },
        { "ISO-8859-1 label read as Windows-1252", "<meta charset=latin1><p>It\x92s here.</p>",
            { u"It\u2019s here."_qs } },
        { "ISO-8859-15 from the XML declaration",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><html><p>Price: 5 \xa4.</p></html>",
            { u"Price: 5 \u20ac."_qs } },
        { "commented-out declaration", "<!-- <meta charset=latin1> --><p>Caf\xe9.</p>", { unsupported } },
        { "no declaration", "<p>Caf\xe9.</p>", { unsupported } },
        { "UTF-8 declared for Latin-1 bytes", "<meta charset=utf-8><p>Caf\xe9.</p>", { unsupported } },
        { "UTF-8 bytes stay UTF-8 whatever is declared", "<meta charset=iso-8859-1><p>Caf\xc3\xa9.</p>",
            { u"Caf\u00e9."_qs } },
    };
    for (const Case &c : cases)
        expectHeard(c, heardFile(u"page.html"_qs, QByteArray(c.input)));
    // Plain text stays UTF-8.
    EXPECT_EQ(heardFile(u"notes.txt"_qs, "<meta charset=latin1> Caf\xe9."), QStringList { unsupported });
}

} // namespace
