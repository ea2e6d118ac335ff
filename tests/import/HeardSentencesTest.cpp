// What a listener hears of small HTML and PDF documents: the sentences of the reading.

#include "ConversionSupport.h"
#include "import/HtmlToText.h"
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
        } else if (sentence.transcriptBlock && sentence.transcriptBlock->kind == TranscriptBlock::Kind::bullet) {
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
            "<?xml version=\"1.0\"?><!DOCTYPE html><html><body><p>Text<![CDATA[ x < y ]]> here.</p></body></html>",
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
            "<DIV\nCLASS=\"REFSECT1\"\n><H2\n>Lang Tags</H2\n><P\n>Each font has a list.\n  </P\n><P\n>Another one.</P\n>",
            { u"Lang Tags"_qs, u"Each font has a list."_qs, u"Another one."_qs } },
        { "an indented table is still a table",
            "<table>\n  <tr>\n    <th>Name</th>\n    <th>Role</th>\n  </tr>\n  <tr>\n    <td>daemon</td>\n"
            "    <td>runs services</td>\n  </tr>\n</table>",
            { u"table: Name | Role / daemon | runs services"_qs } },
    };
    for (const Case &c : cases)
        expectHeard(c, heardHtml(c.input));
}

TEST(HeardSentences, preformattedTextKeepsItsLines)
{
    const QString text
        = htmlToText(u"<p>Run:</p><pre>\n  make   all\n\tmake install\n</PRE><p>Done.</p>"_qs, std::nullopt, std::nullopt)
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

} // namespace
