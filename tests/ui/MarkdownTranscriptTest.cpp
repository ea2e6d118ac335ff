/*
 * Checks how a reading's sentences are cut into display blocks, and the text helpers that go with
 * the cut. Table-driven cases pair a session, built from the shared fixtures, with the blocks
 * expected from it; one parameterized test compares them field by field and also checks that the
 * blocks tile the sentence list without gaps. The plain tests after it cover heading levels,
 * number markers, the text shown once a prefix is dropped, and the text kept when speech differs
 * from the source.
 */
#include "ui/MarkdownTranscript.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

namespace oravel {
namespace {

using test::inSlot;
using test::reading;
using test::sentence;
using test::withBlock;
using Kind = MarkdownTranscript::BlockKind;

// A block as the tests write it: kind, first sentence, number of sentences,
// and the heading level, marker or callout kind where the kind has one.
struct Expected {
    Kind kind;
    qsizetype first;
    qsizetype count = 1;
    // The defaults are checked too: a paragraph block must report level 0, an empty marker and the
    // sentence slot kind, so a value left over from another block kind fails the case.
    qint64 level = 0;
    QString marker {};
    SlotKind calloutKind = SlotKind::sentence;
};

struct CutCase {
    // Becomes part of the gtest test name, so it must be unique in the list and hold just letters,
    // digits and underscores.
    const char *name;
    ListeningSession session;
    QList<Expected> blocks;
};

// The level is the expected result, not the number of hashes in the text: "#### Four" is written
// as heading(1, 3).
Expected heading(qsizetype first, qint64 level, qsizetype count = 1)
{
    return { .kind = Kind::heading, .first = first, .count = count, .level = level };
}
// The marker is the normalized form with a full stop, so a sentence starting "3)" expects "3.".
Expected numbered(qsizetype first, QString marker, qsizetype count = 1)
{
    return { .kind = Kind::numbered, .first = first, .count = count, .marker = std::move(marker) };
}
// The slot kind tells callouts apart: image text, tables and explained code share one block kind
// and differ in this field.
Expected callout(qsizetype first, SlotKind kind, qsizetype count = 1)
{
    return { .kind = Kind::callout, .first = first, .count = count, .calloutKind = kind };
}
Expected plain(Kind kind, qsizetype first, qsizetype count = 1)
{
    return { .kind = kind, .first = first, .count = count };
}

// Sets the flag without touching the text, so a case can show a heading that has no hashes to take
// a level from.
Sentence headingOnly(QString text)
{
    Sentence s = sentence(std::move(text));
    s.isHeading = true;
    return s;
}

// Gives the sentence a spoken form apart from its text; for a code slot that difference decides
// between a code block and a callout.
Sentence spoken(Sentence s, QString spokenText)
{
    s.spokenText = std::move(spokenText);
    return s;
}

// The table is described by the session's slot list, which points at sentences by index, instead
// of by inSlot() on each sentence. Sentences 0 and 1 belong to "t1" and must come out as one table
// callout of two, with sentence 2 left as a paragraph.
ListeningSession mappedTableReading()
{
    ListeningSession session = reading({ sentence(QStringLiteral("| a | b |")),
        sentence(QStringLiteral("| 1 | 2 |")), sentence(QStringLiteral("After.")) });
    PlaybackSlot table { .id = QStringLiteral("t1"), .kind = SlotKind::table, .sentenceIndices = { 0, 1 } };
    PlaybackSlot after { .id = QStringLiteral("s2"), .kind = SlotKind::sentence, .sentenceIndices = { 2 } };
    session.slots = QList<PlaybackSlot> { table, after };
    return session;
}

class MarkdownTranscriptCut : public testing::TestWithParam<CutCase> { };

TEST_P(MarkdownTranscriptCut, CutsIntoBlocks)
{
    const CutCase &c = GetParam();
    const QList<MarkdownTranscript::Block> blocks = MarkdownTranscript::blocks(c.session);
    // Has to stop the test on a mismatch, because the loop runs over the actual blocks and indexes
    // the expected list with the same i.
    ASSERT_EQ(blocks.size(), c.blocks.size());
    // Index at which the next block must start. In "fenced_code" the first block has first 0 and
    // count 4, so next becomes 4, where the closing paragraph begins. An overlap or a gap fails at
    // the following block, and sentences dropped at the end fail in the check after the loop.
    qsizetype next = 0;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const auto &block = blocks[i];
        const Expected &expected = c.blocks[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(block.kind, expected.kind);
        EXPECT_EQ(block.first, expected.first);
        EXPECT_EQ(block.first, next) << "blocks keep reading order and cover every sentence once";
        EXPECT_EQ(block.count, expected.count);
        // A block takes the id of its first sentence, so the id does not change when more
        // sentences join the block's end.
        EXPECT_EQ(block.id, c.session.sentences[block.first].id);
        EXPECT_EQ(block.level, expected.level);
        EXPECT_EQ(block.marker, expected.marker);
        EXPECT_EQ(block.calloutKind, expected.calloutKind);
        next = block.first + block.count;
    }
    EXPECT_EQ(next, c.session.sentences.size());
}

// Several cases fix which rule wins. A hash prefix sets the level even on a flagged heading ("#
// Prefixed" gives 1), while the flag alone gives 2. Inside an open fence a hash is code, and a
// fence that is not closed runs to the end: sentences 1 to 3 form one block. Code slots whose
// spoken text equals the source or is blank stay code; a real explanation makes them callouts.
// Neighbouring tables split where the slot id changes, stored bullets where the paragraph index
// changes, and stored numbered items where the marker changes, even within one paragraph.
INSTANTIATE_TEST_SUITE_P(Readings, MarkdownTranscriptCut,
    testing::Values(CutCase { "empty", reading({}), {} },
        CutCase { "line_prefixes",
            reading({ sentence(QStringLiteral("## Two")), sentence(QStringLiteral("#### Four")),
                sentence(QStringLiteral("> quoted")), sentence(QStringLiteral("- dash")),
                sentence(QStringLiteral("* star")), sentence(QStringLiteral("+ plus")),
                sentence(QStringLiteral("\u2022 dot")), sentence(QStringLiteral("3) three")),
                sentence(QStringLiteral("Plain.")) }),
            { heading(0, 2), heading(1, 3), plain(Kind::quote, 2), plain(Kind::bullet, 3),
                plain(Kind::bullet, 4), plain(Kind::bullet, 5), plain(Kind::bullet, 6),
                numbered(7, QStringLiteral("3.")), plain(Kind::paragraph, 8) } },
        CutCase { "not_headings_or_numbers",
            reading({ sentence(QStringLiteral("#hashtag")), sentence(QStringLiteral("####### seven")),
                sentence(QStringLiteral("2024. A year")), sentence(QStringLiteral("1.5 litres")),
                sentence(QStringLiteral("a) letter")) }),
            { plain(Kind::paragraph, 0), plain(Kind::paragraph, 1), plain(Kind::paragraph, 2),
                plain(Kind::paragraph, 3), plain(Kind::paragraph, 4) } },
        CutCase { "unicode_numerals_are_numbers",
            reading({ sentence(QStringLiteral("\u0663. Arabic three")) }),
            { numbered(0, QStringLiteral("\u0663.")) } },
        CutCase { "is_heading_and_prefix",
            reading(
                { headingOnly(QStringLiteral("Only flagged")), headingOnly(QStringLiteral("# Prefixed")) }),
            { heading(0, 2), heading(1, 1) } },
        CutCase { "image_prefix_any_case",
            reading({ sentence(QStringLiteral("IMAGE: a cat")), sentence(QStringLiteral("  image:dog")) }),
            { callout(0, SlotKind::imageAlt), callout(1, SlotKind::imageAlt) } },
        CutCase { "fenced_code",
            reading({ sentence(QStringLiteral("```swift")), sentence(QStringLiteral("let a = 1")),
                sentence(QStringLiteral("let b = 2")), sentence(QStringLiteral("```")),
                sentence(QStringLiteral("After.")) }),
            { plain(Kind::code, 0, 4), plain(Kind::paragraph, 4) } },
        CutCase { "both_fences_in_one_sentence",
            reading({ sentence(QStringLiteral("```x = 1```")), sentence(QStringLiteral("After.")) }),
            { plain(Kind::code, 0), plain(Kind::paragraph, 1) } },
        CutCase { "unclosed_fence",
            reading({ sentence(QStringLiteral("Before.")), sentence(QStringLiteral("```")),
                sentence(QStringLiteral("# not a heading")), sentence(QStringLiteral("end")) }),
            { plain(Kind::paragraph, 0), plain(Kind::code, 1, 3) } },
        CutCase { "table_slot_by_id",
            reading({ inSlot(sentence(QStringLiteral("| a | b |")), QStringLiteral("t1"), SlotKind::table),
                inSlot(sentence(QStringLiteral("| - | - |")), QStringLiteral("t1"), SlotKind::table),
                inSlot(sentence(QStringLiteral("| 1 | 2 |")), QStringLiteral("t1"), SlotKind::table),
                inSlot(sentence(QStringLiteral("| 3 | 4 |")), QStringLiteral("t2"), SlotKind::table) }),
            { callout(0, SlotKind::table, 3), callout(3, SlotKind::table) } },
        CutCase { "code_slot_without_and_with_explanation",
            reading({ inSlot(spoken(sentence(QStringLiteral("x = 1")), QStringLiteral("x = 1")),
                          QStringLiteral("c1"), SlotKind::code),
                inSlot(spoken(sentence(QStringLiteral("y = 2")), QStringLiteral("  ")), QStringLiteral("c2"),
                    SlotKind::code),
                inSlot(spoken(sentence(QStringLiteral("z = 3")), QStringLiteral("Sets z to three.")),
                    QStringLiteral("c3"), SlotKind::code) }),
            { plain(Kind::code, 0), plain(Kind::code, 1), callout(2, SlotKind::code) } },
        CutCase { "slot_kind_from_slot_map", mappedTableReading(),
            { callout(0, SlotKind::table, 2), plain(Kind::paragraph, 2) } },
        CutCase { "bullets_by_paragraph",
            reading({ withBlock(sentence(QStringLiteral("One.")), TranscriptBlock::bullet(), 1),
                withBlock(sentence(QStringLiteral("Still one.")), TranscriptBlock::bullet(), 1),
                withBlock(sentence(QStringLiteral("Two.")), TranscriptBlock::bullet(), 2) }),
            { plain(Kind::bullet, 0, 2), plain(Kind::bullet, 2) } },
        CutCase { "numbered_by_marker",
            reading({ withBlock(sentence(QStringLiteral("First.")),
                          TranscriptBlock::numbered(QStringLiteral("1.")), 1),
                withBlock(
                    sentence(QStringLiteral("Again.")), TranscriptBlock::numbered(QStringLiteral("1.")), 1),
                withBlock(sentence(QStringLiteral("Second.")),
                    TranscriptBlock::numbered(QStringLiteral("2.")), 1) }),
            { numbered(0, QStringLiteral("1."), 2), numbered(2, QStringLiteral("2.")) } },
        CutCase { "headings_by_level",
            reading({ withBlock(sentence(QStringLiteral("Two")), TranscriptBlock::heading(2), 1),
                withBlock(sentence(QStringLiteral("Three")), TranscriptBlock::heading(3), 1) }),
            { heading(0, 2), heading(1, 3) } },
        CutCase { "stored_block_ends_at_plain_sentence",
            reading({ withBlock(sentence(QStringLiteral("Quoted.")), TranscriptBlock::quote(), 1),
                [] {
                    Sentence s = sentence(QStringLiteral("Plain."));
                    // Shares paragraph 1 with the quote before it, so the cut must come from the
                    // absent stored block and not from a change of paragraph.
                    s.paragraphIndex = 1;
                    return s;
                }() }),
            { plain(Kind::quote, 0), plain(Kind::paragraph, 1) } },
        CutCase { "image_prefix_wins_over_stored_block",
            reading({ withBlock(sentence(QStringLiteral("Image: chart")), TranscriptBlock::bullet(), 1) }),
            { callout(0, SlotKind::imageAlt) } }),
    [](const testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

TEST(MarkdownTranscriptText, HeadingLevelAndMarker)
{
    EXPECT_EQ(MarkdownTranscript::headingLevel(u"# a"), 1);
    // Levels are capped at 3, so six hashes give the same level as three. Seven are no heading at
    // all, as the "not_headings_or_numbers" case shows.
    EXPECT_EQ(MarkdownTranscript::headingLevel(u"###### a"), 3);
    EXPECT_EQ(MarkdownTranscript::headingLevel(u"#a"), std::nullopt);
    // A hash needs a space and text after it; alone, or run together with a word as in "#a", it is
    // ordinary text.
    EXPECT_EQ(MarkdownTranscript::headingLevel(u"#"), std::nullopt);
    EXPECT_EQ(MarkdownTranscript::numberedMarker(u"12. a"), QStringLiteral("12."));
    // Four digits are too many for a list marker, which keeps a sentence opening with a year, such
    // as "2024. A year", from turning into a list item.
    EXPECT_EQ(MarkdownTranscript::numberedMarker(u"1234. a"), std::nullopt);
    EXPECT_EQ(MarkdownTranscript::numberedMarker(u"1.a"), std::nullopt);
}

// The block kind passed in selects the prefix to strip; the function does not work the kind out
// again. A numbered block whose text has no marker comes back as it is, and a paragraph keeps even
// its outer spaces, while "  12. Twelve items " loses both marker and padding.
TEST(MarkdownTranscriptText, DisplayTextDropsLinePrefix)
{
    struct Row {
        const char *text;
        Kind kind;
        const char *expected;
    };
    const Row rows[] = {
        { "  12. Twelve items ", Kind::numbered, "Twelve items" },
        { "Nospace", Kind::numbered, "Nospace" },
        { "- dash", Kind::bullet, "dash" },
        { ">  quoted ", Kind::quote, "quoted" },
        { "### Title", Kind::heading, "Title" },
        { " as is ", Kind::paragraph, " as is " },
    };
    for (const Row &row : rows) {
        EXPECT_EQ(MarkdownTranscript::displayText(test::sentence(QString::fromUtf8(row.text)), row.kind),
            QString::fromUtf8(row.expected))
            << row.text;
    }
}

TEST(MarkdownTranscriptText, GeneratedTextOnlyWhenRewritten)
{
    Sentence s = test::sentence(QStringLiteral("| a | b |"));
    // Without a rewritten spoken form there is nothing generated to show, so the result is nullopt
    // and not an empty string.
    EXPECT_EQ(MarkdownTranscript::generatedText(s), std::nullopt);
    s.spokenText = QStringLiteral("| a | b |");
    EXPECT_EQ(MarkdownTranscript::generatedText(s), std::nullopt);
    // Blank speech counts as no rewrite, although it differs from the source text.
    s.spokenText = QStringLiteral(" \n");
    EXPECT_EQ(MarkdownTranscript::generatedText(s), std::nullopt);
    // A real rewrite is returned with its outer whitespace trimmed.
    s.spokenText = QStringLiteral("  Two columns, a and b. ");
    EXPECT_EQ(MarkdownTranscript::generatedText(s), QStringLiteral("Two columns, a and b."));
}

} // namespace
} // namespace oravel
