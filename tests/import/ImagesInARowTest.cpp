// Many images with no text between them: each image's context reaches past all
// the others to the text around the run, and finding it must not grow with the
// square of the run (or worse).

#include "PictureDocuments.h"
#include "QtPrinters.h"
#include "docx/WordDocumentEngine.h"
#include "import/HtmlToText.h"
#include "import/MarkdownToText.h"

#include <functional>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;
using namespace oravel::test;

namespace {

constexpr int imageCount = 1000;

ConvertedText word()
{
    const auto document = WordDocumentEngine::convertData(wordWithPictures(imageCount));
    EXPECT_TRUE(document.has_value());
    return document ? htmlToText(document->html, std::nullopt, std::nullopt) : ConvertedText {};
}

struct FormatCase {
    const char *name;
    std::function<ConvertedText()> convert;
};

void PrintTo(const FormatCase &row, std::ostream *os)
{
    *os << row.name;
}

class ImagesInARow : public testing::TestWithParam<FormatCase> { };

TEST_P(ImagesInARow, EachTakesTheTextAroundTheWholeRun)
{
    const ConvertedText converted = GetParam().convert();
    ASSERT_EQ(converted.imageSlots.size(), imageCount);
    for (const qsizetype i : { qsizetype(0), qsizetype(imageCount / 2), qsizetype(imageCount - 1) }) {
        const ImagePipeline::Context &context = converted.imageSlots[i].context;
        EXPECT_EQ(context.sentenceBefore, sentenceBeforePictures) << i;
        EXPECT_EQ(context.sentenceAfter, sentenceAfterPictures) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImagesInARow,
    testing::Values(FormatCase { "Html",
                        [] { return htmlToText(htmlWithPictures(imageCount), std::nullopt, std::nullopt); } },
        FormatCase {
            "Markdown", [] { return markdownToText(markdownWithPictures(imageCount), std::nullopt); } },
        FormatCase { "Word", word }),
    [](const testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

} // namespace
