#include "QtPrinters.h"
#include "import/HtmlToText.h"
#include "import/MarkdownToText.h"
#include "import/TextPipelineExtraction.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

constexpr qsizetype megabyte = 1024 * 1024;

QString repeated(const char *piece, qsizetype size = megabyte)
{
    QString out;
    const QString p = QString::fromUtf8(piece);
    while (out.size() < size)
        out += p;
    return out;
}

// Inputs that make a backtracking search quadratic; their time is measured in bench_import,
// here only what they turn into.
TEST(DegenerateInput, htmlWithoutClosingPartsStaysText)
{
    const QString lessThans = repeated("<");
    EXPECT_EQ(htmlToText(lessThans, std::nullopt, std::nullopt).text, lessThans);

    const QString scripts = repeated("<script x");
    EXPECT_EQ(htmlToText(scripts, std::nullopt, std::nullopt).text, scripts);

    const ConvertedText unclosed
        = htmlToText(repeated("<figure><h1><table><nav>text"), std::nullopt, std::nullopt);
    EXPECT_TRUE(unclosed.imageSlots.isEmpty());
    EXPECT_EQ(unclosed.text.count(QStringLiteral("text")), megabyte / 28 + 1);

    const ConvertedText longName = htmlToText(
        QStringLiteral("<img ") + QString(megabyte, u'a') + QStringLiteral(">"), std::nullopt, std::nullopt);
    ASSERT_EQ(longName.imageSlots.size(), 1);
    EXPECT_EQ(longName.imageSlots[0].src, std::nullopt);
}

TEST(DegenerateInput, markdownRuns)
{
    const QString images = repeated("![alt](");
    EXPECT_EQ(markdownToText(images, std::nullopt), (ConvertedText { images, {} }));

    const QString heading
        = QStringLiteral("# a") + QString(megabyte, u' ') + QStringLiteral("b\n![Chart of sales](x.png)");
    const ConvertedText result = markdownToText(heading, std::nullopt);
    ASSERT_EQ(result.imageSlots.size(), 1);
    EXPECT_EQ(result.imageSlots[0].context.heading, QStringLiteral("a") + QString(megabyte, u' ') + u'b');
}

TEST(DegenerateInput, unterminatedMarkersInATitle)
{
    EXPECT_EQ(
        titleForPastedText(repeated("\uE002ORVIMGSLOT:x")).left(12), QStringLiteral("\uE002ORVIMGSLOT:"));
}

} // namespace
