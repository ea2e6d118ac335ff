#include "model/TextPipeline.h"

#include "model/ImageSlotMarker.h"
#include "model/ListeningSessionRules.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

ListeningSession session(const QString &text)
{
    auto made = TextPipeline::makeSession(u"Title"_s, u"Pasted text"_s, text);
    EXPECT_TRUE(made.has_value()) << text.toStdString();
    return made.value_or(ListeningSession {});
}

QStringList textsOf(const ListeningSession &s)
{
    QStringList out;
    for (const Sentence &sentence : s.sentences)
        out.append(sentence.text);
    return out;
}

TEST(TextPipeline, EmptyTextsAreRefused)
{
    const QString emptyMarker = QChar(ImageSlotMarker::start) + QString(ImageSlotMarker::keyword) + u"i"_s
        + QChar(ImageSlotMarker::idEnd) + QChar(ImageSlotMarker::end);
    for (const QString &text : { QString(), u"\n  \n"_s, u"\t"_s, emptyMarker }) {
        const auto made = TextPipeline::makeSession(u"t"_s, u"s"_s, text);
        ASSERT_FALSE(made.has_value());
        EXPECT_EQ(made.error(), TextPipeline::PipelineError::empty());
    }
    EXPECT_EQ(TextPipeline::PipelineError::empty().errorDescription(), u"There's no readable text there."_s);
    EXPECT_EQ(TextPipeline::PipelineError::unreadable(u"Nope."_s).errorDescription(), u"Nope."_s);
}

TEST(TextPipeline, NewReadingFields)
{
    const ListeningSession s = session(u"First.\nSecond."_s);
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                    .match(s.id)
                    .hasMatch());
    EXPECT_EQ(s.title, u"Title"_s);
    EXPECT_EQ(s.sourceDescription, u"Pasted text"_s);
    EXPECT_EQ(s.createdAt, s.lastPlayedAt);
    EXPECT_FALSE(s.slots) << "a reading without tables stores no slots";
    EXPECT_EQ(s.resumeSentenceIndex, 0);
    EXPECT_FALSE(s.isCompleted);
    ASSERT_EQ(s.sentences.size(), 2);
    EXPECT_EQ(s.sentences[1].id, 1);
    EXPECT_EQ(s.sentences[0].paragraphIndex, 0);
    EXPECT_EQ(s.sentences[1].paragraphIndex, 0);
    EXPECT_EQ(s.sentences[0].isParagraphStart, true);
    EXPECT_EQ(s.sentences[1].isParagraphStart, false);
    EXPECT_EQ(s.sentences[0].slotKind, SlotKind::sentence);
    EXPECT_FALSE(s.sentences[0].transcriptBlock);
}

TEST(TextPipeline, LineEndingsDoNotChangeTheReading)
{
    const ListeningSession lf = session(u"First.\n\nSecond."_s);
    for (const QString &text : { u"First.\r\n\r\nSecond."_s, u"First.\r\rSecond."_s }) {
        const ListeningSession other = session(text);
        ASSERT_EQ(other.sentences.size(), 2);
        EXPECT_EQ(other.sentences, lf.sentences);
    }
    EXPECT_EQ(lf.sentences[1].paragraphIndex, 1);
    // Lines are split at every line end before the heading pattern reads them.
    const ListeningSession heading = session(u"# Title\rText.\r\n- item"_s);
    EXPECT_EQ(textsOf(heading), (QStringList { u"Title"_s, u"Text."_s, u"item"_s }));
    EXPECT_EQ(heading.sentences[0].transcriptBlock, TranscriptBlock::heading(1));
}

struct HeadingCase {
    const char16_t *line;
    std::optional<QString> text;
};

class MarkdownHeading : public testing::TestWithParam<HeadingCase> { };

TEST_P(MarkdownHeading, ReadsHeadingLines)
{
    EXPECT_EQ(TextPipeline::markdownHeadingText(QString::fromUtf16(GetParam().line)), GetParam().text)
        << QString::fromUtf16(GetParam().line).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, MarkdownHeading,
    testing::Values(HeadingCase { u"## Setup ##", u"Setup"_s }, HeadingCase { u"#Setup", std::nullopt },
        HeadingCase { u"    # Setup", std::nullopt }, HeadingCase { u"   # Setup", u"Setup"_s },
        HeadingCase { u"####### Seven", std::nullopt }, HeadingCase { u"###### Six", u"Six"_s },
        HeadingCase { u"#\tTabbed\t", u"Tabbed"_s }, HeadingCase { u"# ", std::nullopt },
        HeadingCase { u"#   ", std::nullopt }, HeadingCase { u"# #", u"#"_s },
        HeadingCase { u"# a # #", u"a #"_s }, HeadingCase { u"# C#", u"C#"_s },
        HeadingCase { u"# foo #bar", u"foo #bar"_s }, HeadingCase { u"# \u00a0x\u00a0 ", u"x"_s },
        HeadingCase { u"# ends\u2028", u"ends"_s }, HeadingCase { u"# two\u2028lines", std::nullopt },
        HeadingCase { u"# next\u0085line", std::nullopt }, HeadingCase { u"# ## ##", u"##"_s }));

TEST(TextPipeline, HeadingPatternIsLinearOnLongSpaceRuns)
{
    const QString line = u"# a"_s + QString(400000, u' ') + u"b"_s;
    EXPECT_EQ(TextPipeline::markdownHeadingText(line), u"a"_s + QString(400000, u' ') + u"b"_s);
    const QString closed = u"# a"_s + QString(400000, u' ') + u"#"_s;
    EXPECT_EQ(TextPipeline::markdownHeadingText(closed), u"a"_s);
}

TEST(TextPipeline, HeadingsAndBlocks)
{
    const ListeningSession s = session(u"## Setup ##\nText.\n- one\n- two\n> quoted\n3) third\n#Setup"_s);
    ASSERT_EQ(textsOf(s),
        (QStringList { u"Setup"_s, u"Text."_s, u"one"_s, u"two"_s, u"quoted"_s, u"third"_s, u"#Setup"_s }));
    const Sentence &heading = s.sentences[0];
    EXPECT_EQ(heading.transcriptBlock, TranscriptBlock::heading(2));
    EXPECT_EQ(heading.slotID, u"heading-0"_s);
    EXPECT_EQ(heading.isHeading, true);
    EXPECT_EQ(s.sentences[1].paragraphIndex, 1);
    EXPECT_EQ(s.sentences[1].isHeading, false);
    EXPECT_EQ(s.sentences[2].transcriptBlock, TranscriptBlock::bullet());
    EXPECT_EQ(s.sentences[3].transcriptBlock, TranscriptBlock::bullet());
    EXPECT_EQ(s.sentences[2].paragraphIndex, 2);
    EXPECT_EQ(s.sentences[3].paragraphIndex, 3);
    EXPECT_EQ(s.sentences[4].transcriptBlock, TranscriptBlock::quote());
    EXPECT_EQ(s.sentences[5].transcriptBlock, TranscriptBlock::numbered(u"3."_s));
    EXPECT_FALSE(s.sentences[6].transcriptBlock);
}

TEST(TextPipeline, CaptionedTableBecomesOneSlot)
{
    const ListeningSession s = session(u"TableCaption: Prices\nItem | Cost\n--- | ---\nTea | 2"_s);
    ASSERT_EQ(s.sentences.size(), 1);
    const Sentence &t = s.sentences[0];
    EXPECT_EQ(t.text, u"Table: Prices"_s);
    EXPECT_EQ(t.slotID, u"table-0"_s);
    EXPECT_EQ(t.slotKind, SlotKind::table);
    EXPECT_EQ(t.paragraphIndex, -1);
    EXPECT_EQ(t.isParagraphStart, true);
    ASSERT_TRUE(s.slots);
    ASSERT_EQ(s.slots->size(), 1);
    const PlaybackSlot &slot = s.slots->first();
    EXPECT_EQ(slot.id, u"table-0"_s);
    EXPECT_EQ(slot.kind, SlotKind::table);
    EXPECT_EQ(slot.text, u"Table (1 rows x 2 columns)\nCaption: Prices\nItem | Cost\nTea | 2"_s);
    EXPECT_EQ(slot.sentenceIndices, QList<qint64> { 0 });
}

TEST(TextPipeline, TableContextAndSlotsOfAllSentences)
{
    const ListeningSession s = session(
        u"# Menu\nIntro.\nItem | Cost\n--- | ---\nTea | 2\nOutro.\n\nItem | Cost\n--- | ---\nCake | 3"_s);
    ASSERT_EQ(textsOf(s),
        (QStringList {
            u"Menu"_s, u"Intro."_s, u"Table: Item, Cost"_s, u"Outro."_s, u"Table: Item, Cost"_s }));
    EXPECT_EQ(s.sentences[1].paragraphIndex, 1);
    EXPECT_EQ(s.sentences[2].paragraphIndex, 1) << "a table shares the number of the block before it";
    EXPECT_EQ(s.sentences[3].paragraphIndex, 2);
    EXPECT_EQ(s.sentences[4].paragraphIndex, 2);
    ASSERT_TRUE(s.slots);
    QStringList ids;
    for (const PlaybackSlot &slot : *s.slots)
        ids.append(slot.id);
    EXPECT_EQ(ids, (QStringList { u"heading-0"_s, u"s1"_s, u"table-2"_s, u"s3"_s, u"table-4"_s }));
    EXPECT_EQ((*s.slots)[2].text,
        u"Table (1 rows x 2 columns)\nHeading: Menu\nBefore: Intro.\nItem | Cost\nTea | 2\nAfter: Outro."_s);
    EXPECT_EQ((*s.slots)[4].text,
        u"Table (1 rows x 2 columns)\nHeading: Menu\nBefore: Outro.\nItem | Cost\nCake | 3"_s);
    EXPECT_EQ((*s.slots)[0].isHeading, true);
}

TEST(TextPipeline, CaptionLinesWithoutTables)
{
    EXPECT_EQ(textsOf(session(u"TableCaption: Prices"_s)), QStringList { u"TableCaption: Prices"_s });
    EXPECT_EQ(textsOf(session(u"TableCaption: Prices\nSome prose."_s)), QStringList { u"Some prose."_s });
    // Only the first table of a paragraph takes the caption.
    const ListeningSession two = session(u"TableCaption: First\na | b\n--|--\n1 | 2\nx\tY\n3\t4"_s);
    EXPECT_EQ(textsOf(two), (QStringList { u"Table: First"_s, u"Table: x, Y"_s }));
}

TEST(TextPipeline, SegmentsByBytesAndSentenceCount)
{
    QString many;
    for (int i = 0; i < 151; ++i)
        many += u"Word. "_s;
    const ListeningSession s = session(many);
    ASSERT_EQ(s.sentences.size(), 151);
    EXPECT_EQ(s.sentences[149].segmentIndex, 0);
    EXPECT_EQ(s.sentences[150].segmentIndex, 1);

    const ListeningSession big
        = session(QString(4999, u'x') + u". Next. "_s + QString(4494, u'y') + u". z."_s);
    ASSERT_EQ(big.sentences.size(), 4);
    EXPECT_EQ(big.sentences[0].segmentIndex, 0) << "a first sentence above the limit stays in its segment";
    EXPECT_EQ(big.sentences[1].segmentIndex, 1);
    EXPECT_EQ(big.sentences[2].segmentIndex, 1) << "5 + 4495 bytes fit exactly";
    EXPECT_EQ(big.sentences[3].segmentIndex, 2);

    // Bytes are UTF-8: 1500 three-byte characters are 4500 bytes.
    const ListeningSession wide = session(u"Go. "_s + QString(1500, u'\u20ac'));
    ASSERT_EQ(wide.sentences.size(), 2);
    EXPECT_EQ(wide.sentences[1].segmentIndex, 1);
}

TEST(TextPipeline, TextOverTheCeilingIsRefusedBeforeAnyWork)
{
    struct Case {
        const char *name;
        QString text;
        bool accepted;
    };
    const QString sentences = u"One. Two.\n\nThree."_s;
    const qsizetype ceiling = sentences.size();
    const Case cases[] = {
        { "at the ceiling", sentences, true },
        { "one over", sentences + u' ', false },
        { "blank but over", QString(ceiling + 1, u' '), false },
        { "a character outside the BMP counts twice", sentences.left(ceiling - 1) + u"\U0001F600"_s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = TextPipeline::makeSession(u"t"_s, u"s"_s, c.text, ceiling);
        ASSERT_EQ(made.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(made.error(), TextPipeline::PipelineError::textTooLarge());
        }
    }
    EXPECT_EQ(TextPipeline::PipelineError::textTooLarge().errorDescription(),
        u"This text is too long. The text-length limit is 4 million characters. Split it into smaller pieces "
        u"and try again."_s);
}

TEST(TextPipeline, SectionsTooLargeAreRefused)
{
    const auto unbroken = TextPipeline::makeSession(u"t"_s, u"s"_s, QString(9000, u'a'));
    ASSERT_FALSE(unbroken.has_value());
    EXPECT_EQ(unbroken.error(), TextPipeline::PipelineError::sectionTooLarge());
    EXPECT_EQ(unbroken.error().errorDescription(),
        u"A table or text section is too large to process in one piece. Split that section into smaller "
        u"pieces, then try again."_s);

    QString sentences;
    while (sentences.size() < 9000)
        sentences += QString(98, u'b') + u". "_s;
    EXPECT_TRUE(TextPipeline::makeSession(u"t"_s, u"s"_s, sentences).has_value());

    QString heading = u"# "_s;
    while (heading.size() < 8100)
        heading += u"Short words here. "_s;
    EXPECT_FALSE(TextPipeline::makeSession(u"t"_s, u"s"_s, heading).has_value()) << "a heading is one slot";

    QString table = u"a | b\n--|--\n"_s;
    for (int i = 0; i < 1000; ++i)
        table += u"cell | value\n"_s;
    EXPECT_FALSE(TextPipeline::makeSession(u"t"_s, u"s"_s, table).has_value());
    EXPECT_EQ(TextPipeline::makeSession(u"t"_s, u"s"_s, QString(8000, u'a')).value().sentences.size(), 1);
}

// Paragraphs of other scripts and numbered headings, as a reading cuts them.
TEST(TextPipeline, SentencesOfOtherScriptsAndNumberedLines)
{
    struct Case {
        const char *name;
        QString text;
        QStringList sentences;
    };
    const QList<Case> cases {
        { "Japanese",
            u"\u6e2f\u306f\u5317\u306b\u3042\u308b\u3002\u8239\u306f\n\u671d\u51fa\u308b\u3002\u300c\u672c\u5f53\uff1f\u300d"_s,
            { u"\u6e2f\u306f\u5317\u306b\u3042\u308b\u3002"_s, u"\u8239\u306f \u671d\u51fa\u308b\u3002"_s,
                u"\u300c\u672c\u5f53\uff1f\u300d"_s } },
        { "Hindi",
            u"\u0928\u093e\u0935 \u0938\u0941\u092c\u0939 \u091a\u0932\u0924\u0940 \u0939\u0948\u0964 \u091f\u093f\u0915\u091f \u0915\u0939\u093e\u0901 \u0939\u0948?"_s,
            { u"\u0928\u093e\u0935 \u0938\u0941\u092c\u0939 \u091a\u0932\u0924\u0940 \u0939\u0948\u0964"_s,
                u"\u091f\u093f\u0915\u091f \u0915\u0939\u093e\u0901 \u0939\u0948?"_s } },
        { "French", u"Il dit\u00a0: \u00ab\u00a0Nous partons demain\u00a0!\u00a0\u00bb Ensuite, il part."_s,
            { u"Il dit : \u00ab Nous partons demain ! \u00bb"_s, u"Ensuite, il part."_s } },
        { "numbered heading", u"## 2.1. Versions\n1.1. Scope. The guide covers ferries."_s,
            { u"2.1. Versions"_s, u"1.1. Scope."_s, u"The guide covers ferries."_s } },
        { "initials and abbreviations stay", u"# 3. Dr. J. Smith\nSee Fig. 2. It shows plan B. Done."_s,
            { u"3. Dr. J. Smith"_s, u"See Fig. 2."_s, u"It shows plan B. Done."_s } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(textsOf(session(c.text)), c.sentences) << c.name;
}

TEST(TextPipeline, LongJapaneseParagraphReads)
{
    const QString sentence = u"\u6f6e\u304c\u6e80\u3061\u308b\u3068\u3001\u30d5\u30a7\u30ea\u30fc\u306f\u5317"
                             u"\u306e\u5cb8\u58c1\u304b\u3089"
                             u"\u6e2f\u3092\u51fa\u3066\u3001\u5cf6\u3078\u5411\u304b\u3046\u3002"_s;
    QString paragraph;
    while (paragraph.size() < 9000)
        paragraph += sentence + (paragraph.size() % 3 == 0 ? u"\n"_s : QString());
    const ListeningSession s = session(paragraph);
    ASSERT_GT(s.sentences.size(), 200);
    for (const Sentence &read : s.sentences)
        EXPECT_EQ(read.text, sentence);
}

TEST(TextPipeline, ImageDescriptionsShareTheirSlot)
{
    const QString marker = QChar(ImageSlotMarker::start) + QString(ImageSlotMarker::keyword) + u"img-7"_s
        + QChar(ImageSlotMarker::idEnd) + u"A cat.\nA hat."_s + QChar(ImageSlotMarker::end);
    const ListeningSession s = session(u"See "_s + marker + u" below."_s);
    ASSERT_EQ(textsOf(s), (QStringList { u"See"_s, u"A cat."_s, u"A hat."_s, u"below."_s }));
    const QList<PlaybackSlot> slots = effectiveSlots(s);
    ASSERT_EQ(slots.size(), 3);
    EXPECT_EQ(slots[1].id, u"img-7"_s);
    EXPECT_EQ(slots[1].kind, SlotKind::imageAlt);
    EXPECT_EQ(slots[1].text, u"A cat.\nA hat."_s);
    EXPECT_EQ(pauseMilliseconds(slots[1], &slots[2]), 600);
}

TEST(TextPipeline, InlineMarkdownBecomesRuns)
{
    const ListeningSession s
        = session(u"- A **strong** and *soft* word. [Docs](https://example.org) here."_s);
    ASSERT_EQ(textsOf(s), (QStringList { u"A strong and soft word."_s, u"Docs here."_s }));
    ASSERT_TRUE(s.sentences[0].transcriptRuns);
    QList<quint64> intents;
    for (const TranscriptRun &run : *s.sentences[0].transcriptRuns)
        intents.append(run.intent);
    EXPECT_EQ(intents, (QList<quint64> { 0, 2, 0, 1, 0 }));
    ASSERT_TRUE(s.sentences[1].transcriptRuns);
    EXPECT_EQ(s.sentences[1].transcriptRuns->first().link, QUrl(u"https://example.org"_s));
}

TEST(TextPipeline, RecurringLines)
{
    const QHash<QString, int> counts { { u"Header"_s, 5 }, { u"Page"_s, 3 }, { u"Once"_s, 1 } };
    EXPECT_EQ(TextPipeline::recurringLines(counts, 3),
        (QHash<QString, int> { { u"Header"_s, 5 }, { u"Page"_s, 3 } }));
}

} // namespace
