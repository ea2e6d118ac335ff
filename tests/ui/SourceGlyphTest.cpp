/*
 * Runs a table of readings through sourceGlyph() and compares the glyph name that comes back. Each
 * row pairs a source and a title with the glyph expected, and rows that fit several rules pin down
 * the order in which the rules are tried.
 */
#include "ui/SourceGlyph.h"

#include "model/ListeningSession.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

struct GlyphCase {
    const char *name;
    QString source;
    QString title;
    QString glyph;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const GlyphCase &row, std::ostream *os)
{
    *os << row.name;
}

class SourceGlyphTest : public testing::TestWithParam<GlyphCase> { };

TEST_P(SourceGlyphTest, PicksTheFirstRuleThatHolds)
{
    const GlyphCase &row = GetParam();
    EXPECT_EQ(
        sourceGlyph(ListeningSession { .title = row.title, .sourceDescription = row.source }), row.glyph);
}

// PDF wins over EPUB wherever it stands, as in "a.epub b.pdf", and a file ending wins over the
// word clipboard. With none of those, a leading http gives Web, then a space gives TextPage before
// a dot can give Web: "v1.2 notes" is text, "example.com" is a host. The title counts for file
// endings but not for web addresses.
INSTANTIATE_TEST_SUITE_P(Rows, SourceGlyphTest,
    testing::Values(GlyphCase { "PdfSource", u"/home/ada/Plans.pdf"_s, u"Plans"_s, u"PDFPage"_s },
        GlyphCase { "PdfTitleInCapitals", u"Clipboard"_s, u"REPORT.PDF"_s, u"PDFPage"_s },
        GlyphCase { "PdfFollowedByWords", u"Plans.pdf page 2"_s, u"Plans"_s, u"PDFPage"_s },
        GlyphCase { "PdfBeforeEpub", u"a.epub b.pdf"_s, u"x"_s, u"PDFPage"_s },
        GlyphCase { "Epub", u"novel.epub"_s, u"Novel"_s, u"Book"_s },
        GlyphCase { "EpubTitle", u"Shared"_s, u"novel.EPUB"_s, u"Book"_s },
        GlyphCase { "Markdown", u"notes.md"_s, u"Notes"_s, u"TextPage"_s },
        GlyphCase { "MarkdownLong", u"https://example.com/readme.markdown"_s, u"Readme"_s, u"TextPage"_s },
        GlyphCase { "TextFileOverClipboard", u"clipboard.txt"_s, u"x"_s, u"TextPage"_s },
        GlyphCase { "Clipboard", u"Clipboard"_s, u"Clipboard"_s, u"Clipboard"_s },
        GlyphCase { "ClipboardInside", u"From the clipboard"_s, u"x"_s, u"Clipboard"_s },
        GlyphCase { "HttpsAddress", u"https://example.com/story"_s, u"Story"_s, u"Web"_s },
        GlyphCase { "HttpWithSpaceStillWeb", u"http example"_s, u"x"_s, u"Web"_s },
        GlyphCase { "WordsWithSpaces", u"Dropped text here"_s, u"x"_s, u"TextPage"_s },
        GlyphCase { "BareHost", u"example.com"_s, u"Example"_s, u"Web"_s },
        GlyphCase { "SpaceBeatsDot", u"v1.2 notes"_s, u"x"_s, u"TextPage"_s },
        GlyphCase { "EmptySource", u""_s, u"Untitled"_s, u"TextPage"_s },
        GlyphCase { "TitleDoesNotMakeWeb", u""_s, u"https://example.com"_s, u"TextPage"_s },
        GlyphCase { "PdfInsideWordNotEnough", u"file.pdfx"_s, u"x"_s, u"Web"_s }),
    [](const testing::TestParamInfo<GlyphCase> &info) { return std::string(info.param.name); });

} // namespace
