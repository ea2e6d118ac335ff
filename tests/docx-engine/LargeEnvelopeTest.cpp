// A document whose blocks, HTML and table parts each run to megabytes: the
// envelope is written piecewise as the walk goes, so every piece must come
// out whole and in order, escapes included, wherever the pieces are cut.

#include "DocxTestPackage.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace oravel::test::docx;

namespace {

// Lengths vary so that the escaped characters fall at every offset.
std::string paragraphText(int number)
{
    return "Paragraph " + std::to_string(number) + R"( & "quoted" \ é <tag> )"
        + std::string(number % 397, 'x');
}

std::string xmlEscaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

std::string cellText(int table, int row, int column)
{
    return "Cell " + std::to_string(table) + "." + std::to_string(row) + "." + std::to_string(column) + " & "
        + std::string((table * 7 + row * 3 + column) % 61, 'c');
}

constexpr int kParagraphs = 12'000;
constexpr int kTables = 600;
constexpr int kRows = 6;
constexpr int kColumns = 4;

std::string largeBody()
{
    std::string body;
    for (int n = 0; n < kParagraphs; ++n) {
        body += paragraph(xmlEscaped(paragraphText(n)));
        if (n % (kParagraphs / kTables) != 0)
            continue;
        const int table = n / (kParagraphs / kTables);
        body += "<w:tbl>";
        for (int row = 0; row < kRows; ++row) {
            body += "<w:tr>";
            for (int column = 0; column < kColumns; ++column)
                body += "<w:tc>" + paragraph(xmlEscaped(cellText(table, row, column))) + "</w:tc>";
            body += "</w:tr>";
        }
        body += "</w:tbl>";
    }
    return body;
}

TEST(DocxLargeEnvelope, EveryPieceComesOutWholeAndInOrder)
{
    const std::string json = convert(docxPackage(largeBody()));
    ASSERT_GT(json.size(), 6u << 20);
    QJsonParseError error {};
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error)
                                     .object()
                                     .value(QLatin1String("document"))
                                     .toObject();
    ASSERT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " at " << error.offset;

    const QJsonArray blocks = document.value(QLatin1String("blocks")).toArray();
    ASSERT_EQ(blocks.size(), kParagraphs + kTables);
    const QString html = document.value(QLatin1String("html")).toString();
    const QJsonArray parts = document.value(QLatin1String("tableParts")).toArray();
    ASSERT_EQ(parts.size(), kTables);
    qsizetype htmlAt = 0;
    int block = 0;
    for (int n = 0; n < kParagraphs; ++n) {
        const QString text = QString::fromStdString(paragraphText(n));
        ASSERT_EQ(blocks[block++].toObject().value(QLatin1String("text")).toString(), text)
            << "paragraph " << n;
        QString escaped = text;
        escaped.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;"));
        escaped.replace(u'>', QLatin1String("&gt;")).replace(u'"', QLatin1String("&quot;"));
        const qsizetype found
            = html.indexOf(QLatin1String("<p>") + escaped + QLatin1String("</p>\n"), htmlAt);
        ASSERT_EQ(found, htmlAt) << "paragraph " << n;
        htmlAt = html.indexOf(u'\n', found) + 1;
        if (n % (kParagraphs / kTables) != 0)
            continue;
        const int table = n / (kParagraphs / kTables);
        const QJsonArray rows = parts[table].toObject().value(QLatin1String("rows")).toArray();
        EXPECT_EQ(blocks[block++].toObject().value(QLatin1String("rows")).toArray(), rows)
            << "table " << table;
        ASSERT_EQ(rows.size(), kRows);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                ASSERT_EQ(rows[row].toArray()[column].toString(),
                    QString::fromStdString(cellText(table, row, column)));
        htmlAt = html.indexOf(QLatin1String("</table>\n"), htmlAt) + 9;
    }
    EXPECT_EQ(htmlAt, html.size());
}

} // namespace
