/*
 * Checks the text taken from PDF files: which recurring lines are dropped as running headers and
 * footers, how words split at line ends are joined, and which error an unusable file gives. The
 * first tests read fixture files through textOf and compare the whole text. The last three call
 * the helper steps directly with short strings, which shows their rules without a PDF. Dropping
 * lines rests on two of them: bandLineKey makes lines comparable, and recurringBandKeys finds the
 * keys that occur on enough pages.
 */
#include "import/PdfText.h"

#include "QtPrinters.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

// A file that cannot be opened gives an empty array, which PdfDocument::open reports as
// unreadable.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ORAVEL_TEST_DATA "/import/") + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString textOf(const char *name)
{
    auto document = PdfDocument::open(fixture(name));
    // ASSERT_TRUE would not compile here, since it returns without a value; hence EXPECT and the
    // empty string below.
    EXPECT_TRUE(document.has_value()) << name;
    return document ? pdfText(*document) : QString();
}

// "Draft copy" stands just below the top band on every page: a running header all the same.
TEST(PdfText, dropsRunningHeadersFootersAndPageNumbers)
{
    EXPECT_EQ(textOf("three-pages.pdf"),
        QStringLiteral("Body text of page 1.\n\n"
                       "Body text of page 2.\n\n"
                       "Appendix\nBody text of page 3."));
}

// Band lines stay on two pages; the line below the band that both pages begin with goes, and the
// page that ends without a full stop runs on into the next.
TEST(PdfText, twoPagesKeepTheirBands)
{
    EXPECT_EQ(textOf("two-pages.pdf"),
        QStringLiteral("Quarterly Report\nBody text of page 1.\nPage 1 of 2\n"
                       "Quarterly Report\nBody text of page 2.\nPage 2 of 2"));
}

// Being the same on all three pages is not enough for a line to go: this one belongs to the page
// text, not to a band.
TEST(PdfText, aRecurringLineAmongThePageTextStays)
{
    EXPECT_EQ(textOf("same-last-line.pdf"),
        QStringLiteral("Entry 1 of the register.\nChecked and signed by the clerk.\n\n"
                       "Entry 2 of the register.\nChecked and signed by the clerk.\n\n"
                       "Entry 3 of the register.\nChecked and signed by the clerk."));
}

TEST(PdfText, pageNumbersRecurByDigitCount)
{
    // The key keeps the number of digits. 8 and 9 share "#" on two pages and stay; 10, 11 and 12
    // share "##" on three pages and go.
    EXPECT_EQ(textOf("numbered.pdf"),
        QStringLiteral("8\nChapter text 8.\n\n9\nChapter text 9.\n\nChapter text 10.\n\n"
                       "Chapter text 11.\n\nChapter text 12."));
}

TEST(PdfText, turnedPageIsBandedAsShown)
{
    EXPECT_EQ(textOf("rotated.pdf"),
        QStringLiteral("Body text of page 1.\n\nTurned page body.\n\n"
                       "Body text of page 3."));
}

TEST(PdfText, repairsLineEndHyphens)
{
    EXPECT_EQ(textOf("hyphenation.pdf"),
        QStringLiteral("The example is joined.\nJean-Paul stays.\nPages 10-20 stay.\n"
                       "A well-known rule.\nA cooperation of three."));
}

TEST(PdfText, openErrors)
{
    EXPECT_EQ(PdfDocument::open(fixture("locked.pdf")).error(), PdfDocument::OpenError::locked);
    EXPECT_EQ(PdfDocument::open(fixture("damaged.pdf")).error(), PdfDocument::OpenError::unreadable);
    EXPECT_EQ(PdfDocument::open(QByteArray()).error(), PdfDocument::OpenError::unreadable);
}

TEST(PdfText, bandLineKeys)
{
    // Case and runs of white space are evened out, and a digit of a page number becomes one "#".
    // "Chapter 3" keeps its digit, so the headings of different chapters do not count as one
    // recurring line.
    const struct {
        const char *line;
        const char *key;
    } cases[] = {
        { "Page 2 of 12", "page # of ##" },
        { "3", "#" },
        { "  QUARTERLY \t Report ", "quarterly report" },
        { "7 / 9", "# / #" },
        { "Chapter 3", "chapter 3" },
        { "page  10", "page ##" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(bandLineKey(QString::fromUtf8(c.line)), QString::fromUtf8(c.key)) << c.line;
}

TEST(PdfText, recurringKeysCountPagesNotLines)
{
    const QList<QStringList> pages = { { QStringLiteral("Title"), QStringLiteral("Title") },
        { QStringLiteral("Title"), QStringLiteral("1") }, { QStringLiteral("2") },
        { QStringLiteral("title"), QStringLiteral("3") } };
    // "title" is on pages 1, 2 and 4, its double on page 1 counting once, and "#" is on pages 2, 3
    // and 4. Without the fourth page both drop to two, below the minimum of three.
    EXPECT_EQ(recurringBandKeys(pages, 3), (QSet<QString> { QStringLiteral("title"), QStringLiteral("#") }));
    EXPECT_EQ(recurringBandKeys(pages.mid(0, 3), 3), QSet<QString> {});
}

TEST(PdfText, hyphenationRules)
{
    // In these rows the hyphen goes where both parts are lower case and stays beside a capitalised
    // part or digits; the line break goes either way, even across empty lines. A space next to the
    // hyphen, or nothing after the break, leaves the text alone. In "co-op-eration" the middle
    // part ends one split and begins the next, so both must be repaired. Soft hyphens vanish
    // inside a line too.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        { "exam-\nple", "example" },
        { "exam-\n\n\nple", "example" },
        { "Jean-\nPaul", "Jean-Paul" },
        { "10-\n20", "10-20" },
        { "WELL-\nknown and Long-\nterm", "WELL-known and Long-term" },
        { "co-\nop-\neration", "cooperation" },
        { "dash- \nnext", "dash- \nnext" },
        { "soft\u00AD\nhyphen and in\u00ADside", "softhyphen and inside" },
        { "end-\n", "end-\n" },
        { "x -\ny", "x -\ny" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(repairHyphenation(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

} // namespace
