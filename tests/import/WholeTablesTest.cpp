// A table of N rows in any source becomes one table of N rows, whatever its cells hold.

#include "docx-engine/DocxTestPackage.h"
#include "import/HtmlToText.h"
#include "import/MarkdownToText.h"
#include "model/TextPipeline.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

QString fromHtml(const char *html)
{
    return htmlToText(QString::fromUtf8(html), std::nullopt, std::nullopt).text;
}

QString fromMarkdown(const char *markdown)
{
    return markdownToText(QString::fromUtf8(markdown), std::nullopt).text;
}

std::string wordCell(std::string_view text)
{
    return "<w:tc>" + (text.empty() ? std::string("<w:p/>") : test::docx::paragraph(text)) + "</w:tc>";
}

std::string wordRow(std::initializer_list<std::string_view> cells, bool header = false)
{
    std::string xml = header ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>" : "<w:tr>";
    for (const auto cell : cells)
        xml += wordCell(cell);
    return xml + "</w:tr>";
}

QString fromWord(const std::string &rows)
{
    const QJsonObject document = test::docx::documentOf(test::docx::paragraph("Intro")
        + "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>" + rows + "</w:tbl>");
    return htmlToText(document.value(QLatin1String("html")).toString(), std::nullopt, std::nullopt).text;
}

struct TableCase {
    const char *name;
    QString prepared;
    QStringList headers;
    QList<QStringList> rows;
};

void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.name;
}

class WholeTables : public testing::TestWithParam<TableCase> { };

TEST_P(WholeTables, OneTableWithEveryRow)
{
    const TableCase &c = GetParam();
    const QList<AnnotatedSentence> sentences = annotate(c.prepared);
    QList<TableDetection::Table> tables;
    for (const AnnotatedSentence &sentence : sentences) {
        if (sentence.table)
            tables.append(*sentence.table);
        else
            EXPECT_FALSE(sentence.text.contains(u"---") || sentence.text.contains(u'|'))
                << sentence.text.toStdString();
    }
    ASSERT_EQ(tables.size(), 1) << c.prepared.toStdString();
    EXPECT_EQ(tables[0].headers, c.headers);
    EXPECT_EQ(tables[0].rows, c.rows);
    // The slot text reads back to the same cells for the system voice.
    const auto readBack = TableDetection::parseTableText(TableDetection::interpretationText(tables[0]));
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->headers, c.headers);
    EXPECT_EQ(readBack->rows, c.rows);
}

const QStringList months { QString(), u"Jan"_qs, u"Feb"_qs };
const QList<QStringList> checkRows { { u"Tea"_qs, u"x"_qs, QString() }, { QString(), QString(), u"x"_qs },
    { u"Milk"_qs, u"x"_qs, u"x"_qs } };

INSTANTIATE_TEST_SUITE_P(Sources, WholeTables,
    testing::Values(
        TableCase { "HTML with empty corner, first and last cells",
            fromHtml("<p>Before.</p><table><tr><th></th><th>Jan</th><th>Feb</th></tr>"
                     "<tr><td>Tea</td><td>x</td><td></td></tr><tr><td></td><td></td><td>x</td></tr>"
                     "<tr><td>Milk</td><td>x</td><td>x</td></tr></table><p>After.</p>"),
            months, checkRows },
        TableCase { "HTML cells holding pipes and backslashes",
            fromHtml(
                "<table><tr><th>Form</th><th>Means</th></tr><tr><td>a|b</td><td>C:\\*</td></tr></table>"),
            { u"Form"_qs, u"Means"_qs }, { { u"a|b"_qs, u"C:\\*"_qs } } },
        TableCase { "HTML cells holding references",
            fromHtml("<table><tr><th>Form</th><th>Means</th></tr><tr><td>a&#124;b</td><td>&lt;b&gt; "
                     "&amp;amp;</td></tr>"
                     "<tr><td>&amp;lt;</td><td>x &vert; y</td></tr></table>"),
            { u"Form"_qs, u"Means"_qs }, { { u"a|b"_qs, u"<b> &amp;"_qs }, { u"&lt;"_qs, u"x | y"_qs } } },
        TableCase { "Markdown with empty first and last cells",
            fromMarkdown("Before.\n\n|  | Jan | Feb |\n|---|:--:|---|\n| Tea | x | |\n| | | x |\n"
                         "| Milk | x | x |\n\nAfter.\n"),
            months, checkRows },
        TableCase { "Markdown rows of other widths and escaped pipes",
            fromMarkdown("| Form | Means |\n| --- | --- |\n| a \\| b | or |\n| alone |\n| c | d | extra |\n"),
            { u"Form"_qs, u"Means"_qs },
            { { u"a | b"_qs, u"or"_qs }, { u"alone"_qs, QString() }, { u"c"_qs, u"d"_qs } } },
        TableCase { "Word with empty corner, first and last cells",
            fromWord(wordRow({ "", "Jan", "Feb" }, true) + wordRow({ "Tea", "x", "" })
                + wordRow({ "", "", "x" }) + wordRow({ "Milk", "x", "x" })),
            months, checkRows }));

} // namespace
