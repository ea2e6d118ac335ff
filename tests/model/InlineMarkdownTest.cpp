/*
 * Holds the inline Markdown reader against cmark-gfm as the reference, and checks how
 * TranscriptLineReader uses it. Both readings are brought to the same flat list of Run values:
 * runsOf() converts the reader's result, while cmarkRuns() parses the text with cmark and
 * collect() walks the tree. Fixed samples and generated texts are compared this way. The other
 * tests state their expectations outright, for list and quote prefixes, slices of runs, links and
 * very long unterminated input.
 */
#include "model/InlineMarkdown.h"

#include "model/TranscriptLineReader.h"

#include <QRandomGenerator>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>
#include <memory>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

struct Run {
    QString text;
    quint64 intent = 0;
    QString link;

    friend bool operator==(const Run &, const Run &) = default;
    friend void PrintTo(const Run &run, std::ostream *os)
    {
        *os << "{\"" << run.text.toStdString() << "\", " << run.intent << ", \"" << run.link.toStdString()
            << "\"}";
    }
};

// Joins text to the last run when intent and link are the same, because cmark's tree can hold such
// neighbours as separate nodes: the two tags of <b><i> are two nodes but become one inline HTML
// run. Empty text leaves no run.
void appendMerged(QList<Run> &runs, const QString &text, quint64 intent, const QString &link)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.back().intent == intent && runs.back().link == link)
        runs.back().text += text;
    else
        runs.append({ text, intent, link });
}

// Nothing is merged here, so InlineMarkdown must itself join neighbours alike in intent and link,
// or the comparison with the merged list from cmark fails.
QList<Run> runsOf(const AttributedText &text)
{
    QList<Run> out;
    for (const AttributedRun &run : text.runs)
        out.append({ text.characters.sliced(run.start, run.length), run.intent,
            run.link ? run.link->toString() : QString() });
    return out;
}

// The reference: cmark-gfm with strikethrough, read back into the same runs.
void collect(cmark_node *node, quint64 intent, const QString &link, QList<Run> &out)
{
    const auto literal = [node] { return QString::fromUtf8(cmark_node_get_literal(node)); };
    const cmark_node_type type = cmark_node_get_type(node);
    if (type == CMARK_NODE_TEXT) {
        appendMerged(out, literal(), intent, link);
        return;
    }
    if (type == CMARK_NODE_CODE) {
        appendMerged(out, literal(), intent | TranscriptRun::code, link);
        return;
    }
    if (type == CMARK_NODE_HTML_INLINE) {
        appendMerged(out, literal(), intent | TranscriptRun::inlineHTML, link);
        return;
    }
    if (type == CMARK_NODE_SOFTBREAK) {
        appendMerged(out, u"\n"_s, intent | TranscriptRun::softBreak, link);
        return;
    }
    if (type == CMARK_NODE_LINEBREAK) {
        appendMerged(out, u"\n"_s, intent | TranscriptRun::lineBreak, link);
        return;
    }
    // Flags add up on the way down, so c in "a *b **c** d* e" is both emphasized and
    // stronglyEmphasized, while an inner link replaces the outer one. Strikethrough comes from an
    // extension whose node type is assigned at run time, hence the comparison by name. The address
    // goes through QUrl because runsOf() also prints a QUrl.
    quint64 inner = intent;
    QString innerLink = link;
    if (type == CMARK_NODE_EMPH)
        inner |= TranscriptRun::emphasized;
    else if (type == CMARK_NODE_STRONG)
        inner |= TranscriptRun::stronglyEmphasized;
    else if (qstrcmp(cmark_node_get_type_string(node), "strikethrough") == 0)
        inner |= TranscriptRun::strikethrough;
    else if (type == CMARK_NODE_LINK)
        innerLink = QUrl(QString::fromUtf8(cmark_node_get_url(node))).toString();
    // A node that matched no branch hands its surroundings on unchanged: an image leaves just its
    // alt text, and its address is dropped.
    for (cmark_node *child = cmark_node_first_child(node); child; child = cmark_node_next(child))
        collect(child, inner, innerLink, out);
}

QList<Run> cmarkRuns(const QString &markdown)
{
    // Must come before the lookup of "strikethrough", which finds only registered extensions.
    // Repeated calls do no harm.
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(
        cmark_parser_new(CMARK_OPT_DEFAULT), &cmark_parser_free);
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension("strikethrough"));
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document(
        cmark_parser_finish(parser.get()), &cmark_node_free);
    QList<Run> out;
    cmark_node *paragraph = cmark_node_first_child(document.get());
    // Only a text that cmark takes as one paragraph can be compared, since collect() would lose
    // any block syntax. These are EXPECT and not ASSERT because GoogleTest's fatal checks need a
    // function that returns void.
    EXPECT_EQ(cmark_node_get_type(paragraph), CMARK_NODE_PARAGRAPH) << markdown.toStdString();
    EXPECT_EQ(cmark_node_next(paragraph), nullptr) << markdown.toStdString();
    if (paragraph)
        collect(paragraph, 0, {}, out);
    return out;
}

class InlineMarkdownOracle : public testing::TestWithParam<const char16_t *> { };

TEST_P(InlineMarkdownOracle, ReadsLikeCommonMark)
{
    const QString markdown = QString::fromUtf16(GetParam());
    EXPECT_EQ(runsOf(InlineMarkdown::read(markdown)), cmarkRuns(markdown)) << markdown.toStdString();
}

// The rows carry no expected result, since cmark supplies it, but each must stay a single
// paragraph there. That is why the HTML comment stands after a letter: at the start of the line it
// would open an HTML block.
INSTANTIATE_TEST_SUITE_P(InlineSyntax, InlineMarkdownOracle,
    testing::Values(u"A **strong** and *soft* word.", u"Use `ls` now.", u"snake_case stays.",
        u"a *b **c** d* e", u"***both*** ends", u"**a** **b**", u"*a*b*", u"_a_b_", u"foo_bar_",
        u"__init__ method", u"*(*a*)*", u"**foo*bar**", u"*a **b* c**", u"1 * 2 * 3", u"it's 5*3*2",
        u"**unclosed", u"a ~~gone~~ b", u"a ~one~ b", u"x ~~~three~~~ x", u"~~a~ b", u"a ~~*b*~~ c",
        u"[text](http://example.com) end", u"[a *b*](/x \"title\")", u"[a](<b c>)", u"[a](b(c)d)",
        u"[a]( b )", u"[not a link]", u"[a][b]", u"[link [inner](u1)](u2)", u"[a](b 'c') d",
        u"\\*not emph\\*", u"a \\` b \\q", u"`` a ` b ``", u"` a `", u"`open", u"<span>x</span>",
        u"x <a href=\"y\">z</a>", u"x <!-- c --> y", u"<http://a.b/c>", u"<me@example.com>",
        u"![alt *x*](img.png)", u"&amp; &copy; &#65; &#x41; &bogus;", u"line one\nline two", u"a\\\nb",
        u"caf\u00e9 *\u00e9t\u00e9* \u201c_q_\u201d", u"*\u00a0a*", u"**a *b* c**", u"_a __b__ c_",
        u"a**b**c", u"a__b__c", u"[a](b) [c](d)", u"*[a](b)*", u"[*a*](b)", u"`a **b** c`", u"**a `b` c**",
        u"\\[a](b)", u"[a\\](b)", u"x <b> y", u"x <a href='x'> y", u"a < b > c", u"x <?php echo 1; ?> y",
        u"x ****a**** y", u"*a _b* c_", u"**a*", u"*a**", u"x <a\fhref=y> z", u"x <a\vb> z",
        u"x <a b=c\u0001d> z", u"x <a b = c > z", u"x <a b=> z", u"x </a\f> z", u"x <ab/> z"));

struct BlockCase {
    const char16_t *line;
    std::optional<TranscriptBlock> block;
    const char16_t *rest;
};

class BlockForLine : public testing::TestWithParam<BlockCase> { };

TEST_P(BlockForLine, RecognisesListAndQuotePrefixes)
{
    const BlockCase &c = GetParam();
    const auto found = TranscriptLineReader::blockForLine(QString::fromUtf16(c.line));
    // Also guards the dereferences below. For a line that is no block the rest is not compared, so
    // those rows leave it empty.
    ASSERT_EQ(found.has_value(), c.block.has_value()) << QString::fromUtf16(c.line).toStdString();
    if (found) {
        EXPECT_EQ(found->block, *c.block);
        EXPECT_EQ(found->rest, QString::fromUtf16(c.rest));
    }
}

// A bullet or number counts only with white space and some text after it, while a quote mark needs
// no space. Nine ASCII digits are the most a number may have, and "3)" is stored as "3.". Only one
// marker is taken off, so "* * *" leaves "* *" as the text.
INSTANTIATE_TEST_SUITE_P(Lines, BlockForLine,
    testing::Values(BlockCase { u"  - first item", TranscriptBlock::bullet(), u"first item" },
        BlockCase { u"-item", std::nullopt, u"" }, BlockCase { u"- ", std::nullopt, u"" },
        BlockCase { u"* * *", TranscriptBlock::bullet(), u"* *" },
        BlockCase { u"**bold** start", std::nullopt, u"" },
        BlockCase { u"+ plus", TranscriptBlock::bullet(), u"plus" },
        BlockCase { u"\u2022 dot item", TranscriptBlock::bullet(), u"dot item" },
        BlockCase { u">quoted", TranscriptBlock::quote(), u"quoted" },
        BlockCase { u"> quoted", TranscriptBlock::quote(), u"quoted" }, BlockCase { u">", std::nullopt, u"" },
        BlockCase { u"12. Twelve", TranscriptBlock::numbered(u"12."_s), u"Twelve" },
        BlockCase { u"3) Three", TranscriptBlock::numbered(u"3."_s), u"Three" },
        BlockCase { u"1.5 litres", std::nullopt, u"" },
        BlockCase { u"123456789. nine", TranscriptBlock::numbered(u"123456789."_s), u"nine" },
        BlockCase { u"1234567890. x", std::nullopt, u"" },
        BlockCase { u"\u0663. Arabic digit", std::nullopt, u"" },
        BlockCase { u"-\u0301 accented dash", std::nullopt, u"" },
        BlockCase { u"\t- tabbed", TranscriptBlock::bullet(), u"tabbed" }));

TEST(InlineMarkdown, KeepsBlockSyntaxAsText)
{
    for (const QString &text : { u"# x *y*"_s, u"> x *y*"_s, u"1. x *y*"_s, u"[a]: b"_s, u"- x `c`"_s }) {
        const auto attributed = TranscriptLineReader::attributedText(text);
        ASSERT_TRUE(attributed) << text.toStdString();
        // The first two characters are the block marker or the start of the link definition, which
        // a full Markdown parser would have consumed.
        EXPECT_TRUE(attributed->characters.startsWith(text.first(2))) << text.toStdString();
    }
    EXPECT_EQ(TranscriptLineReader::attributedText(u"[a]: b"_s)->characters, u"[a]: b"_s);
}

TEST(InlineMarkdown, TextWithoutMarkdownCharactersIsNotRead)
{
    EXPECT_FALSE(TranscriptLineReader::attributedText(u"Plain words only. # > 1."_s));
    // An underscore is enough to have the line read, but the reading finds nothing to mark, so it
    // is runs() that returns no value here.
    const auto underscore = TranscriptLineReader::attributedText(u"snake_case stays."_s);
    ASSERT_TRUE(underscore);
    EXPECT_FALSE(TranscriptLineReader::runs(*underscore, 0, underscore->characters.size()));
}

TEST(InlineMarkdown, RunsOfASliceCoverItsCharacters)
{
    const auto text = TranscriptLineReader::attributedText(u"Use `ls` now. Then **rest** here."_s);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->characters, u"Use ls now. Then rest here."_s);
    const auto first = TranscriptLineReader::runs(*text, 0, 11);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first,
        (QList<TranscriptRun> { { u"Use "_s, 0, std::nullopt },
            { u"ls"_s, TranscriptRun::code, std::nullopt }, { u" now."_s, 0, std::nullopt } }));
    // The arguments are a start and a length, not an end. "Use ls now." takes 0 to 10 and a space
    // 11, so the second sentence starts at 12, and its 15 characters reach the end at 27.
    const auto second = TranscriptLineReader::runs(*text, 12, 15);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), 3);
    EXPECT_EQ((*second)[1], (TranscriptRun { u"rest"_s, TranscriptRun::stronglyEmphasized, std::nullopt }));
    EXPECT_FALSE(TranscriptLineReader::runs(*text, 6, 4)) << "a plain stretch has no runs";
}

TEST(InlineMarkdown, LinkRunCarriesItsTarget)
{
    const AttributedText text = InlineMarkdown::read(u"See [the docs](https://example.org/a?b=c) now."_s);
    EXPECT_EQ(text.characters, u"See the docs now."_s);
    ASSERT_EQ(text.runs.size(), 3);
    EXPECT_EQ(text.runs[1].link, QUrl(u"https://example.org/a?b=c"_s));
    EXPECT_EQ(text.runs[1].intent, 0u);
}

// Short texts of markup characters, fenced by letters so that no block
// syntax can start them, read alike by both readers.
TEST(InlineMarkdown, MatchesCommonMarkOnGeneratedTexts)
{
    const QString alphabet = u"ab *_`[]()<>!&;\\~\"'./:#"_s;
    // The fixed seed gives the same texts on each run, so a mismatch can be reproduced.
    QRandomGenerator random(5);
    for (int n = 0; n < 10000; ++n) {
        QString text = u"x"_s;
        // Gives 1 to 14 characters, so 3 to 16 with the letters at both ends.
        const int length = 1 + int(random.bounded(14));
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        text += u"x"_s;
        ASSERT_EQ(runsOf(InlineMarkdown::read(text)), cmarkRuns(text)) << text.toStdString();
    }
}

TEST(InlineMarkdown, UnterminatedOpenersStayLinear)
{
    QString text;
    // The text contains no > and no ), so none of these constructs ever closes and every character
    // must remain. A reader that searched to the end again for each opener would take quadratic
    // time on these 600,000 characters, and the test would drag on noticeably.
    for (int i = 0; i < 20000; ++i)
        text += u"<?x <![CDATA[y <!X z [a](b \"t "_s;
    const AttributedText read = InlineMarkdown::read(text);
    EXPECT_EQ(read.characters.size(), text.size());
}

} // namespace
