/*
 * Tests the steps that turn block text into annotated sentences: cutting at image markers,
 * collapsing whitespace, and splitting after sentence marks unless a guard sees an abbreviation,
 * initial or leading number. The last group runs them together through appendSentences, which adds
 * to a shared list and advances a paragraph counter owned by the caller. Two tests feed very long
 * input whose cost would explode if the scan restarted at each candidate.
 */
#include "model/SentenceSplitter.h"

#include "model/AnnotatedSentence.h"
#include "model/ImageSlotMarker.h"
#include "model/ImageSlotPiece.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;
using namespace Qt::StringLiterals;

namespace {

// Builds a well-formed marker: start character, keyword, id, idEnd, description, end character.
// Tests of broken markers assemble the parts by hand instead.
QString marker(const QString &id, const QString &description)
{
    return QChar(ImageSlotMarker::start) + QString(ImageSlotMarker::keyword) + id
        + QChar(ImageSlotMarker::idEnd) + description + QChar(ImageSlotMarker::end);
}

struct SplitCase {
    const char *name;
    const char16_t *text;
    QStringList sentences;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// SplitCase. Without it a failure would show the struct's raw bytes instead of the case name.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class SplitSentences : public testing::TestWithParam<SplitCase> { };

// Fullwidth marks need no following space, but a fullwidth stop between digits does not split. In
// that case the text breaks once, after the stop that follows the version number, and the next
// number stays with its heading.
TEST_P(SplitSentences, BreaksAfterTerminators)
{
    EXPECT_EQ(splitSentences(QString::fromUtf16(GetParam().text)), GetParam().sentences);
}

// An ASCII mark needs white space after it, and closing quotes or brackets stay with the sentence
// they end. The guard applies to full stops, not to "?" or "!", and a closer after the stop
// defeats it. A number is kept with what follows when it opens a sentence: "Done. 3. Add the
// ticket." breaks after "Done." but not after "3.", whereas "We counted 3. Then" does break. A
// guillemet after a space closes the sentence if a space or comma follows it, and opens the next
// if a letter does. Initials are counted in grapheme clusters, so a Thai consonant with its vowel
// is one letter.
INSTANTIATE_TEST_SUITE_P(Texts, SplitSentences,
    testing::Values(SplitCase { "abbreviation", u"Ask the dr. on duty. Then rest.",
                        { u"Ask the dr. on duty."_s, u"Then rest."_s } },
        SplitCase { "initial", u"We chose plan B. Then we left.", { u"We chose plan B. Then we left."_s } },
        SplitCase { "accented initial", u"Ask \u00e9. Then go.", { u"Ask \u00e9. Then go."_s } },
        SplitCase { "Thai initial of one cluster", u"\u0e01\u0e33. Next", { u"\u0e01\u0e33. Next"_s } },
        SplitCase { "Lao initial of one cluster", u"\u0e81\u0eb3. Next", { u"\u0e81\u0eb3. Next"_s } },
        SplitCase { "dotted abbreviations", u"Fig. 3 shows it. See e.g. the U.S. map.",
            { u"Fig. 3 shows it."_s, u"See e.g. the U.S. map."_s } },
        SplitCase { "closing quote stays", u"He said \u201cStop.\u201d Then he left.",
            { u"He said \u201cStop.\u201d"_s, u"Then he left."_s } },
        SplitCase {
            "closer then comma", u"\u201cWhy?\u201d, she asked.", { u"\u201cWhy?\u201d, she asked."_s } },
        SplitCase { "closer defeats guard", u"(See Fig.) Next", { u"(See Fig.)"_s, u"Next"_s } },
        SplitCase { "no space after", u"Version 2.5 is out!Really?", { u"Version 2.5 is out!Really?"_s } },
        SplitCase { "ellipsis", u"Wait... what?", { u"Wait..."_s, u"what?"_s } },
        SplitCase { "right single quote closes", u"It\u2019s \u2018done.\u2019 Yes.",
            { u"It\u2019s \u2018done.\u2019"_s, u"Yes."_s } },
        SplitCase { "Japanese needs no space",
            u"\u4eca\u65e5\u306f\u6674\u308c\u3002\u660e\u65e5\u306f\uff1f\u96e8\uff01",
            { u"\u4eca\u65e5\u306f\u6674\u308c\u3002"_s, u"\u660e\u65e5\u306f\uff1f"_s, u"\u96e8\uff01"_s } },
        SplitCase { "Japanese closing bracket stays",
            u"\u300c\u306f\u3044\u3002\u300d\u3068\u8a00\u3063\u305f\u3002\uff08\u6ce8\uff09",
            { u"\u300c\u306f\u3044\u3002\u300d"_s, u"\u3068\u8a00\u3063\u305f\u3002"_s,
                u"\uff08\u6ce8\uff09"_s } },
        SplitCase { "fullwidth marks in a run", u"\u672c\u5f53\uff1f\uff01\u306f\u3044",
            { u"\u672c\u5f53\uff1f\uff01"_s, u"\u306f\u3044"_s } },
        SplitCase { "fullwidth full stop in numbers",
            u"\u7b2c\uff13\uff0e\uff15\u7248\uff0e\uff11\uff0e\u6982\u8981",
            { u"\u7b2c\uff13\uff0e\uff15\u7248\uff0e"_s, u"\uff11\uff0e\u6982\u8981"_s } },
        SplitCase { "Hindi danda",
            u"\u092f\u0939 \u0918\u0930 \u0939\u0948\u0964 \u0935\u0939 \u0928\u0926\u0940 "
            u"\u0939\u0948\u0965 \u0905\u0902\u0924",
            { u"\u092f\u0939 \u0918\u0930 \u0939\u0948\u0964"_s,
                u"\u0935\u0939 \u0928\u0926\u0940 \u0939\u0948\u0965"_s, u"\u0905\u0902\u0924"_s } },
        SplitCase { "Arabic and Urdu marks",
            u"\u0645\u0627 \u0647\u0630\u0627\u061f \u06cc\u06c1 \u06af\u06be\u0631 \u06c1\u06d2\u06d4 "
            u"\u0628\u0633",
            { u"\u0645\u0627 \u0647\u0630\u0627\u061f"_s,
                u"\u06cc\u06c1 \u06af\u06be\u0631 \u06c1\u06d2\u06d4"_s, u"\u0628\u0633"_s } },
        SplitCase { "French closing guillemet after a space",
            u"\u00ab Nous partons demain ! \u00bb Ensuite, rien.",
            { u"\u00ab Nous partons demain ! \u00bb"_s, u"Ensuite, rien."_s } },
        SplitCase { "French guillemet then comma", u"\u00ab Partez ! \u00bb, dit-il. Non.",
            { u"\u00ab Partez ! \u00bb, dit-il."_s, u"Non."_s } },
        SplitCase { "a guillemet opening the next sentence", u"Er ging. \u00bbKomm.\u00ab",
            { u"Er ging."_s, u"\u00bbKomm.\u00ab"_s } },
        SplitCase { "closing brackets of other scripts", u"Fin.\u300f Next.\u203a Last",
            { u"Fin.\u300f"_s, u"Next.\u203a"_s, u"Last"_s } },
        SplitCase { "section number", u"2.1. Versions", { u"2.1. Versions"_s } },
        SplitCase { "list number", u"Done. 3. Add the ticket. Then go.",
            { u"Done."_s, u"3. Add the ticket."_s, u"Then go."_s } },
        SplitCase { "number ending a sentence", u"We counted 3. Then we left.",
            { u"We counted 3."_s, u"Then we left."_s } },
        SplitCase { "number with a closer", u"(see 2.) Next", { u"(see 2.)"_s, u"Next"_s } },
        SplitCase { "several closers", u"(He said \"go.\") Then.", { u"(He said \"go.\")"_s, u"Then."_s } },
        SplitCase { "combining mark after full stop", u"One.\u0301 Two.", { u"One.\u0301 Two."_s } },
        SplitCase { "space with combining mark", u"One. \u0301Two.", { u"One. \u0301Two."_s } },
        SplitCase { "question and exclamation ignore the guard", u"Dr! Mr? Done.",
            { u"Dr!"_s, u"Mr?"_s, u"Done."_s } },
        SplitCase { "quoted abbreviation", u"See \"(etc. here", { u"See \"(etc. here"_s } },
        SplitCase { "empty", u"", {} },
        SplitCase { "last fragment without terminator", u"One. two", { u"One."_s, u"two"_s } }));

// Tests the guard apart from the splitter. Opening quotes and brackets before the word are
// skipped, but a closer after the stop makes the answer false. A number is not an abbreviation,
// and blank text is handled as false.
TEST(SentenceSplitter, EndsWithAbbreviation)
{
    EXPECT_TRUE(endsWithAbbreviation(u"See Mr."));
    EXPECT_TRUE(endsWithAbbreviation(u"the U.K."));
    EXPECT_TRUE(endsWithAbbreviation(u"(\"Vol."));
    EXPECT_TRUE(endsWithAbbreviation(u"J."));
    EXPECT_FALSE(endsWithAbbreviation(u"(Dr.)"));
    EXPECT_FALSE(endsWithAbbreviation(u"plan 3."));
    EXPECT_FALSE(endsWithAbbreviation(u"   "));
    EXPECT_FALSE(endsWithAbbreviation(u"done."));
}

TEST(SentenceSplitter, LongSentencesOfAbbreviationsSplitInLinearTime)
{
    // Every ". " is a boundary candidate that the guard refuses.
    QString text;
    // Every "a." counts as an initial, so all 200,000 stay in one growing sentence. Rescanning
    // that sentence from its start at each stop would take quadratic time. No clock is read, so a
    // regression shows up as a very slow run.
    for (int i = 0; i < 200000; ++i)
        text += u"a. "_s;
    EXPECT_EQ(splitSentences(text).size(), 1);
}

TEST(SentenceSplitter, CollapseWhitespace)
{
    // Tab, newlines, the line separator U+2028 and the no-break space U+00A0 all count as white
    // space. A mixed run becomes one space, and runs at either end vanish.
    EXPECT_EQ(collapseWhitespace(u"  a\tb\n\nc \u2028 d\u00a0 "_s), u"a b c d"_s);
    EXPECT_EQ(collapseWhitespace(u"a  b"_s), u"a b"_s);
    EXPECT_EQ(collapseWhitespace(u"a b"_s), u"a b"_s);
    EXPECT_EQ(collapseWhitespace(u"\u00a0a"_s), u"a"_s);
    // Line tabulation (a line break inside a copied Word paragraph) and next line are White_Space.
    EXPECT_EQ(collapseWhitespace(u"a\u000bb\u0085c\u000b"_s), u"a b c"_s);
}

TEST(ImageSlotPieces, CutsTextAtMarkers)
{
    const QString text = u"See "_s + marker(u"image-1"_s, u"A cat.\nOn a mat."_s) + u" below."_s;
    // Pieces keep their outer spaces and inner line breaks; trimming happens later, in
    // appendSentences.
    EXPECT_EQ(imageSlotPieces(text),
        (QList<ImageSlotPiece> { { std::nullopt, u"See "_s }, { u"image-1"_s, u"A cat.\nOn a mat."_s },
            { std::nullopt, u" below."_s } }));
    EXPECT_TRUE(imageSlotPieces(QString()).isEmpty());
    // An empty description still yields a piece, so the slot id is not lost, while empty text
    // yields no pieces.
    EXPECT_EQ(imageSlotPieces(marker(u"x"_s, u""_s)), (QList<ImageSlotPiece> { { u"x"_s, QString() } }));
}

TEST(ImageSlotPieces, CleansStrayMarkerCharacters)
{
    const QChar start(ImageSlotMarker::start), idEnd(ImageSlotMarker::idEnd), end(ImageSlotMarker::end);
    const QString head = start + QString(ImageSlotMarker::keyword);
    struct Case {
        QString text;
        QString cleaned;
    };
    // A stray end character is dropped, and a stray start or idEnd becomes a space. A head with an
    // idEnd but no end is removed together with its id, leaving the rest as text. Without an idEnd
    // only the start character is replaced, so the keyword stays and two spaces precede it. A
    // complete marker with an empty id is no slot either: its description joins the surrounding
    // text.
    const QList<Case> cases {
        { u"a"_s + end + u"b"_s, u"ab"_s },
        { u"a"_s + idEnd + u"b"_s, u"a b"_s },
        { u"a"_s + start + u"b"_s, u"a b"_s },
        { u"a "_s + head + u"id"_s + idEnd + u"rest"_s, u"a rest"_s },
        { u"a "_s + head + u"no end"_s, u"a  ORVIMGSLOT:no end"_s },
        { u"a "_s + head + idEnd + u"x"_s + end, u"a x"_s },
    };
    for (const Case &c : cases) {
        const auto pieces = imageSlotPieces(c.text);
        // Asserted rather than expected, because the next lines read pieces[0].
        ASSERT_EQ(pieces.size(), 1) << c.text.toStdString();
        EXPECT_FALSE(pieces[0].slotID);
        EXPECT_EQ(pieces[0].text, c.cleaned);
    }
}

TEST(ImageSlotPieces, UnterminatedHeadsStayLinear)
{
    QString text;
    const QString head = QChar(ImageSlotMarker::start) + QString(ImageSlotMarker::keyword);
    for (int i = 0; i < 50000; ++i)
        text += head + u"id "_s;
    // Heads before this single idEnd can find one ahead but no end character; heads after it find
    // neither. Searching to the end of the text from every head would be quadratic in both halves.
    text += QChar(ImageSlotMarker::idEnd);
    for (int i = 0; i < 50000; ++i)
        text += head + u"x"_s;
    const auto pieces = imageSlotPieces(text);
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_FALSE(pieces[0].slotID);
}

TEST(AppendSentences, MarkersSplitABlockIntoPieces)
{
    QList<AnnotatedSentence> sentences;
    // Holds the last paragraph number used. The block raises it from 4 to 5 once, and its three
    // sentences all get 5, the image description included.
    qint64 paragraph = 4;
    appendSentences(
        u"See "_s + marker(u"image-1"_s, u"A cat."_s) + u" below."_s, std::nullopt, paragraph, sentences);
    ASSERT_EQ(sentences.size(), 3);
    EXPECT_EQ(paragraph, 5);
    EXPECT_EQ(sentences[0].text, u"See"_s);
    EXPECT_EQ(sentences[1].text, u"A cat."_s);
    EXPECT_EQ(sentences[1].slotID, u"image-1"_s);
    EXPECT_EQ(sentences[1].slotKind, SlotKind::imageAlt);
    EXPECT_EQ(sentences[2].text, u"below."_s);
    EXPECT_FALSE(sentences[2].slotID);
    for (const AnnotatedSentence &s : sentences)
        EXPECT_EQ(s.paragraphIndex, 5);
    // The start flag belongs to the block's first sentence; text resuming after an image does not
    // begin a new paragraph.
    EXPECT_TRUE(sentences[0].isParagraphStart);
    EXPECT_FALSE(sentences[1].isParagraphStart);
    EXPECT_FALSE(sentences[2].isParagraphStart);
}

TEST(AppendSentences, EmptyBlocksUseNoParagraphNumber)
{
    QList<AnnotatedSentence> sentences;
    qint64 paragraph = 0;
    // Neither blank text nor a marker with a blank description adds a sentence, so the counter
    // must not move, or paragraph numbers would have gaps.
    appendSentences(u"   \t "_s, std::nullopt, paragraph, sentences);
    appendSentences(marker(u"image-2"_s, u" "_s), std::nullopt, paragraph, sentences);
    EXPECT_TRUE(sentences.isEmpty());
    EXPECT_EQ(paragraph, 0);
}

TEST(AppendSentences, RunsOnlyWhereFormatted)
{
    QList<AnnotatedSentence> sentences;
    qint64 paragraph = -1;
    appendSentences(u"**Bold** start. Plain end."_s, TranscriptBlock::bullet(), paragraph, sentences);
    ASSERT_EQ(sentences.size(), 2);
    EXPECT_EQ(sentences[0].text, u"Bold start."_s);
    ASSERT_TRUE(sentences[0].transcriptRuns);
    // The runs joined together give the sentence text exactly: "Bold" and " start." make "Bold
    // start.", with the space held by the second run.
    EXPECT_EQ(*sentences[0].transcriptRuns,
        (QList<TranscriptRun> { { u"Bold"_s, TranscriptRun::stronglyEmphasized, std::nullopt },
            { u" start."_s, 0, std::nullopt } }));
    EXPECT_EQ(sentences[1].text, u"Plain end."_s);
    // Runs are decided per sentence, so the unformatted one has none although its block contains
    // bold text. The block kind is still set on both.
    EXPECT_FALSE(sentences[1].transcriptRuns);
    EXPECT_EQ(sentences[1].transcriptBlock, TranscriptBlock::bullet());
}

TEST(AppendSentences, HeadingSlotCountsEarlierSentences)
{
    // Twelve sentences already in the list make the heading's first sentence land at index 12,
    // which gives the slot "heading-12". The second sentence shares that id instead of getting
    // "heading-13", so the whole heading is one slot.
    QList<AnnotatedSentence> sentences(12);
    qint64 paragraph = 3;
    appendSentences(
        u"Setup. More "_s + marker(u"img"_s, u"Pic."_s), TranscriptBlock::heading(2), paragraph, sentences);
    ASSERT_EQ(sentences.size(), 15);
    EXPECT_EQ(sentences[12].slotID, u"heading-12"_s);
    EXPECT_EQ(sentences[13].slotID, u"heading-12"_s);
    EXPECT_TRUE(sentences[12].isHeading && sentences[13].isHeading);
    // An image inside a heading keeps its own slot but stays part of the heading.
    EXPECT_EQ(sentences[14].slotID, u"img"_s);
    EXPECT_EQ(sentences[14].slotKind, SlotKind::imageAlt);
    EXPECT_TRUE(sentences[14].isHeading);
    EXPECT_EQ(sentences[14].transcriptBlock, TranscriptBlock::heading(2));
    EXPECT_EQ(paragraph, 4);
}

} // namespace
