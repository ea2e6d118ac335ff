// Tables: the grid, the header, the part budget, captions and the limits.

#include "DocxTestInputs.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

using namespace oravel::test::docx;

namespace {

// A paragraph first, so that a table without text is no empty document.
QJsonObject tableDocument(std::string_view content)
{
    return documentOf(paragraph("x") + table(content));
}

QJsonArray tableParts(const QJsonObject &document)
{
    return document.value(QLatin1String("tableParts")).toArray();
}

QJsonArray strings(std::initializer_list<const char *> texts)
{
    QJsonArray array;
    for (const char *text : texts)
        array.append(QString::fromUtf8(text));
    return array;
}

QString messageOf(std::string_view body)
{
    return envelopeOf(afterParagraph(body))
        .value(QLatin1String("error"))
        .toObject()
        .value(QLatin1String("message"))
        .toString();
}

const QString kGeneral = QStringLiteral(
    "That Word document is too large or complex. Try a smaller document or export it as PDF.");
const QString kRowMessage = QStringLiteral("A table row in that Word document is too large to read safely. "
                                           "Split that row into smaller rows or export the "
                                           "document as PDF.");
const QString kHeaderMessage = QStringLiteral("A table header in that Word document is too large to read "
                                              "safely. Shorten the header or export the document as "
                                              "PDF.");

TEST(DocxTable, TwoByTwoWithoutHeaderMarkGetsGeneratedHeaders)
{
    const QJsonObject document = tableDocument(grid(2) + row({ "a", "b" }) + row({ "c", "d" }));
    const QJsonObject part = tableParts(document).at(0).toObject();
    EXPECT_EQ(tableParts(document).size(), 1);
    EXPECT_EQ(part.value(QLatin1String("headers")).toArray(), strings({ "Column 1", "Column 2" }));
    EXPECT_EQ(part.value(QLatin1String("rows")).toArray().size(), 2);
    EXPECT_TRUE(part.value(QLatin1String("caption")).isNull());
    EXPECT_EQ(part.value(QLatin1String("rowStart")).toInt(), 1);
    EXPECT_EQ(part.value(QLatin1String("rowEnd")).toInt(), 2);
    EXPECT_EQ(part.value(QLatin1String("sourceBlockIndex")).toInt(), 1);
    EXPECT_TRUE(document.value(QLatin1String("warnings")).toArray().isEmpty());
    EXPECT_EQ(document.value(QLatin1String("tableRowCounts")).toArray(), QJsonArray({ 2 }));
    EXPECT_EQ(document.value(QLatin1String("textCharacters")).toInt(), 5);
}

struct HeaderCase {
    const char *name;
    const char *properties;
    bool header;
};

class DocxTableHeaderMark : public testing::TestWithParam<HeaderCase> { };

TEST_P(DocxTableHeaderMark, DecidesTheHeaderRow)
{
    const QJsonObject document = tableDocument(row({ "H" }, GetParam().properties) + row({ "d" }));
    const QJsonObject part = tableParts(document).at(0).toObject();
    EXPECT_EQ(part.value(QLatin1String("headers")).toArray(),
        GetParam().header ? strings({ "H" }) : strings({ "Column 1" }));
    EXPECT_EQ(part.value(QLatin1String("rows")).toArray().size(), GetParam().header ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Marks, DocxTableHeaderMark,
    testing::Values(HeaderCase { "bare", "<w:tblHeader/>", true },
        HeaderCase { "true", R"(<w:tblHeader w:val="true"/>)", true },
        HeaderCase { "one", R"(<w:tblHeader w:val="1"/>)", true },
        HeaderCase { "off", R"(<w:tblHeader w:val="off"/>)", false },
        HeaderCase { "false", R"(<w:tblHeader w:val="false"/>)", false },
        HeaderCase { "zero", R"(<w:tblHeader w:val="0"/>)", false }, HeaderCase { "none", "", false }),
    [](const testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

TEST(DocxTable, GridBeforeAndSpanFillEmptyCells)
{
    const QJsonObject document = tableDocument(
        R"(<w:tr><w:trPr><w:gridBefore w:val="2"/></w:trPr><w:tc><w:tcPr><w:gridSpan w:val="3"/></w:tcPr>)"
        + paragraph("t") + "</w:tc></w:tr>");
    EXPECT_EQ(tableParts(document).at(0).toObject().value(QLatin1String("rows")).toArray(),
        QJsonArray({ strings({ "", "", "t", "", "" }) }));
}

TEST(DocxTable, CellParagraphsAreJoinedAndNestedTablesFlattened)
{
    const QJsonObject document = tableDocument("<w:tr><w:tc>" + paragraph("A") + paragraph("B")
        + "<w:p/></w:tc><w:tc>" + table(row({ "n1", "n2" })) + "</w:tc></w:tr>");
    const QJsonArray cells
        = tableParts(document).at(0).toObject().value(QLatin1String("rows")).toArray().at(0).toArray();
    EXPECT_EQ(cells, strings({ "A / B / ", "n1 / n2" }));
    EXPECT_EQ(document.value(QLatin1String("warnings")).toArray(), strings({ "nestedTablesFlattened" }));
    EXPECT_EQ(document.value(QLatin1String("tableCount")).toInt(), 1);
}

TEST(DocxTable, LongTableIsSplitWithTheExactCaption)
{
    const std::string long1500(1500, 'a');
    const QJsonObject document = tableDocument(headerRow({ "Name" }) + row({ long1500 }) + row({ long1500 })
        + row({ long1500 }) + row({ long1500 }));
    const QJsonArray parts = tableParts(document);
    ASSERT_EQ(parts.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject part = parts.at(i).toObject();
        const QString caption = QStringLiteral(
            "Table part %1 of 4; original table 4 data rows; this part rows %1-%1; 1 columns")
                                    .arg(i + 1);
        EXPECT_EQ(part.value(QLatin1String("caption")).toString(), caption);
        EXPECT_EQ(part.value(QLatin1String("partIndex")).toInt(), i + 1);
        EXPECT_EQ(part.value(QLatin1String("rowStart")).toInt(), i + 1);
        EXPECT_EQ(part.value(QLatin1String("rowEnd")).toInt(), i + 1);
        EXPECT_EQ(part.value(QLatin1String("headers")).toArray(), strings({ "Name" }));
    }
    const QString html = document.value(QLatin1String("html")).toString();
    EXPECT_TRUE(html.contains(QStringLiteral("<table><caption>Table part 2 of 4; original table 4 data rows; "
                                             "this part rows 2-2; 1 columns</caption>"
                                             "<tr><th>Name</th></tr>\n<tr><td>")));
    EXPECT_EQ(html.count(QStringLiteral("<th>Name</th>")), 4);
    EXPECT_EQ(document.value(QLatin1String("warnings")).toArray(), strings({ "longTablesSplit" }));
}

TEST(DocxTable, PartsGatherRowsUpToTheBudget)
{
    // Header cost 5; rows of cost 1000 fit two to a part (5 + 2000), not three.
    const std::string text(999, 'b');
    const QJsonArray parts = tableParts(tableDocument(headerRow({ "Name" }) + row({ text }) + row({ text })
        + row({ text }) + row({ text }) + row({ text })));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts.at(0).toObject().value(QLatin1String("rowEnd")).toInt(), 2);
    EXPECT_EQ(parts.at(2).toObject().value(QLatin1String("rowStart")).toInt(), 5);
    EXPECT_EQ(parts.at(2).toObject().value(QLatin1String("caption")).toString(),
        QStringLiteral("Table part 3 of 3; original table 5 data rows; this part rows 5-5; 1 columns"));
}

TEST(DocxTable, RowAndHeaderBudgets)
{
    EXPECT_EQ(outcome(docxPackage(table(headerRow({ "Name" }) + row({ std::string(2994, 'r') })))), "ok");
    EXPECT_EQ(messageOf(table(headerRow({ "Name" }) + row({ std::string(2995, 'r') }))), kRowMessage);
    EXPECT_EQ(outcome(docxPackage(table(headerRow({ std::string(2999, 'h') })))), "ok");
    EXPECT_EQ(messageOf(table(headerRow({ std::string(3000, 'h') }))), kHeaderMessage);
}

TEST(DocxTable, TableWithoutRowsWritesItsHeaderOnly)
{
    const QJsonObject document = tableDocument(grid(3));
    const QJsonObject part = tableParts(document).at(0).toObject();
    EXPECT_EQ(
        part.value(QLatin1String("headers")).toArray(), strings({ "Column 1", "Column 2", "Column 3" }));
    EXPECT_EQ(part.value(QLatin1String("rowStart")).toInt(), 0);
    EXPECT_EQ(part.value(QLatin1String("rowEnd")).toInt(), 0);
    EXPECT_EQ(part.value(QLatin1String("sourceDataRowCount")).toInt(), 0);
    EXPECT_EQ(document.value(QLatin1String("html")).toString(),
        QStringLiteral(
            "<p>x</p>\n<table><tr><th>Column 1</th><th>Column 2</th><th>Column 3</th></tr>\n</table>\n"));
    EXPECT_EQ(tableDocument("").value(QLatin1String("html")).toString(),
        QStringLiteral("<p>x</p>\n<table><tr></tr>\n</table>\n"));
}

TEST(DocxTable, RowLimit)
{
    const QJsonObject document = tableDocument(emptyRows(100'000));
    EXPECT_EQ(document.value(QLatin1String("tableRowCounts")).toArray(), QJsonArray({ 100'000 }));
    EXPECT_EQ(messageOf(table(emptyRows(100'001))), kGeneral);
}

TEST(DocxTable, SpansAndLeadingColumns)
{
    EXPECT_EQ(messageOf(spanned("0")), kGeneral);
    for (const char *unreadable : { "x", "", "+", "-", "-1", "99999999999999999999999" }) {
        const QJsonObject document = documentOf(spanned(unreadable));
        EXPECT_EQ(tableParts(document).at(0).toObject().value(QLatin1String("rows")).toArray(),
            QJsonArray({ strings({ "s" }) }))
            << unreadable;
    }
    // 1024 cells pass the cell limits and only then exceed the header budget.
    EXPECT_EQ(messageOf(before(1024)), kHeaderMessage);
    EXPECT_EQ(messageOf(before(1025)), kGeneral);
    EXPECT_EQ(messageOf(spanned("1024")), kHeaderMessage);
    EXPECT_EQ(messageOf(spanned("1025")), kGeneral);
    EXPECT_EQ(messageOf(table(grid(1024))), kHeaderMessage);
    EXPECT_EQ(messageOf(table(grid(1025))), kGeneral);
}

TEST(DocxTable, DocumentCellLimit)
{
    const std::string oneCell = table(headerRow({ "c" }));
    EXPECT_EQ(outcome(docxPackage(paragraph("x") + fiveHundredCellTables(499) + oneCell)), "ok");
    EXPECT_EQ(outcome(docxPackage(paragraph("x") + fiveHundredCellTables(500))), "ok");
    EXPECT_EQ(messageOf(fiveHundredCellTables(500) + oneCell), kGeneral);
}

TEST(DocxTable, RenderedCellLimit)
{
    EXPECT_EQ(outcome(docxPackage(renderedCellTable(1250))), "ok");
    EXPECT_EQ(messageOf(renderedCellTable(1251)), kGeneral);
}

TEST(DocxTable, TablePartLimit)
{
    EXPECT_EQ(outcome(docxPackage(partsTable(4096))), "ok");
    EXPECT_EQ(messageOf(partsTable(4097)), kGeneral);
}

TEST(DocxTable, ImagesFollowTheTable)
{
    const QJsonObject envelope
        = envelopeOf(docxPackage(PackageParts { .body = table("<w:tr>" + cellWithImages() + "</w:tr>"),
            .relationships = relationship("rId1", "media/a.png"),
            .extra = { { .name = "word/media/a.png", .data = "PNG" } } }));
    const QJsonObject document = envelope.value(QLatin1String("document")).toObject();
    EXPECT_TRUE(document.value(QLatin1String("html"))
                    .toString()
                    .startsWith(QStringLiteral(
                        "<table><tr><th>Column 1</th></tr>\n<tr><td></td></tr>\n</table>\n<img src=")));
    EXPECT_EQ(document.value(QLatin1String("warnings")).toArray(),
        strings({ "tableImagesFollowTable", "unavailableImagesSkipped" }));
    EXPECT_EQ(document.value(QLatin1String("embeddedImageCount")).toInt(), 2);
    const QJsonArray blocks = document.value(QLatin1String("blocks")).toArray();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks.at(0).toObject().value(QLatin1String("kind")).toString(), QStringLiteral("table"));
    EXPECT_EQ(blocks.at(1).toObject().value(QLatin1String("kind")).toString(), QStringLiteral("image"));
}

TEST(DocxTable, SkippedImagesStillWarnThatTheyFollow)
{
    const QJsonObject document
        = documentOf(paragraph("x") + table("<w:tr><w:tc><w:p>" + picture("rId1") + "</w:p></w:tc></w:tr>"));
    EXPECT_EQ(document.value(QLatin1String("warnings")).toArray(),
        strings({ "tableImagesFollowTable", "unavailableImagesSkipped" }));
}

} // namespace
