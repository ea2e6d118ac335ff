// One document in two forms: the Markdown source and the RTF a converter made of it give the
// same headings, list items and table rows.

#include "import/TextPipelineExtraction.h"
#include "model/TextPipeline.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

struct Structure {
    QStringList headings; // "level:text"
    QStringList listItems; // "bullet:text" or "1.:text"
    QList<QStringList> tableRows;
};

Structure structureOf(const QString &fileName)
{
    const auto extracted
        = extractFile(QUrl::fromLocalFile(QStringLiteral(ORAVEL_TEST_DATA "/import/corpus/") + fileName));
    EXPECT_TRUE(extracted) << fileName.toStdString();
    Structure structure;
    if (!extracted)
        return structure;
    for (const AnnotatedSentence &sentence : annotate(extracted->text)) {
        if (sentence.table) {
            structure.tableRows.append(sentence.table->headers);
            structure.tableRows += sentence.table->rows;
        }
        if (!sentence.transcriptBlock)
            continue;
        const TranscriptBlock &block = *sentence.transcriptBlock;
        if (block.kind == TranscriptBlock::Kind::heading)
            structure.headings.append(QString::number(block.level) + u':' + sentence.text);
        else if (block.kind == TranscriptBlock::Kind::bullet)
            structure.listItems.append(u"bullet:"_qs + sentence.text);
        else if (block.kind == TranscriptBlock::Kind::numbered)
            structure.listItems.append(block.marker + u':' + sentence.text);
    }
    return structure;
}

TEST(Corpus, MarkdownAndRtfFormsReadAlike)
{
    const Structure markdown = structureOf(u"harbour-guide.md"_qs);
    const Structure rtf = structureOf(u"harbour-guide.rtf"_qs);
    EXPECT_EQ(markdown.headings,
        (QStringList { u"1:Harbour Guide"_qs, u"2:Ferries"_qs, u"2:Timetable"_qs, u"2:Support"_qs,
            u"3:Lost property"_qs }));
    EXPECT_EQ(markdown.listItems.size(), 6);
    EXPECT_EQ(markdown.tableRows.size(), 4);
    EXPECT_EQ(rtf.headings, markdown.headings);
    EXPECT_EQ(rtf.listItems, markdown.listItems);
    EXPECT_EQ(rtf.tableRows, markdown.tableRows);
}

} // namespace
