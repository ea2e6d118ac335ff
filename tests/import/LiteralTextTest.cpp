#include "import/LiteralText.h"

#include "model/TextPipeline.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

// A PDF or RTF text is read with every character it holds; line-start forms still count.
TEST(LiteralText, KeepsEveryCharacter)
{
    const QString document = u"# Install\n\nUnpack '*.tar.gz' and '*.zip' with my_tool or `tar`.\n\n"
                             u"* first [item] &amp; more\n\\path\\to\\*file* <b>\n"_qs;
    const QList<AnnotatedSentence> sentences = annotate(literalDocumentText(document));
    ASSERT_EQ(sentences.size(), 4);
    EXPECT_EQ(sentences[0].text, u"Install"_qs);
    EXPECT_TRUE(sentences[0].isHeading);
    EXPECT_EQ(sentences[1].text, u"Unpack '*.tar.gz' and '*.zip' with my_tool or `tar`."_qs);
    EXPECT_FALSE(sentences[1].transcriptRuns);
    EXPECT_EQ(sentences[2].text, u"first [item] &amp; more"_qs);
    ASSERT_TRUE(sentences[2].transcriptBlock);
    EXPECT_EQ(sentences[2].transcriptBlock->kind, TranscriptBlock::Kind::bullet);
    EXPECT_EQ(sentences[3].text, u"\\path\\to\\*file* <b>"_qs);
}

// In PDF text a line that begins with "#" goes on with its paragraph; the "#" is read.
TEST(LiteralText, HashLinesOfPdfTextAreText)
{
    const QList<AnnotatedSentence> sentences = annotate(literalDocumentText(
        u"Comments are introduced with\n# sign.\n  ## Not a heading"_qs, HeadingMarks::text));
    ASSERT_EQ(sentences.size(), 2);
    EXPECT_EQ(sentences[0].text, u"Comments are introduced with # sign."_qs);
    EXPECT_EQ(sentences[1].text, u"## Not a heading"_qs);
    EXPECT_FALSE(sentences[0].isHeading || sentences[1].isHeading);
}

} // namespace
