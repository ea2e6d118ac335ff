#include "model/TableDetection.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TableDetection;
using namespace Qt::StringLiterals;

namespace {

QStringList lines(const QString &text)
{
    return text.split(u'\n');
}

struct FindCase {
    const char *name;
    QString text;
    std::optional<Table> table;
    qsizetype firstLine = 0;
    qsizetype endLine = 0;
};

void PrintTo(const FindCase &c, std::ostream *os)
{
    *os << c.name;
}

class FindTable : public testing::TestWithParam<FindCase> { };

TEST_P(FindTable, FindsPipeAndTabTables)
{
    const FindCase &c = GetParam();
    const auto found = findTable(lines(c.text));
    ASSERT_EQ(found.has_value(), c.table.has_value());
    if (!found)
        return;
    EXPECT_EQ(found->table, *c.table);
    EXPECT_EQ(found->firstLine, c.firstLine);
    EXPECT_EQ(found->endLine, c.endLine);
}

Table table(QStringList headers, QList<QStringList> rows)
{
    return Table { std::move(headers), std::move(rows), {}, {}, {}, {} };
}

INSTANTIATE_TEST_SUITE_P(Lines, FindTable,
    testing::Values(
        FindCase { "pipe table", u"Name | Age\n--- | ---\nAnn | 31\nBo | 27"_s,
            table({ u"Name"_s, u"Age"_s }, { { u"Ann"_s, u"31"_s }, { u"Bo"_s, u"27"_s } }), 0, 4 },
        FindCase { "no data row", u"Name | Age\n--- | ---"_s, std::nullopt },
        FindCase { "one-cell separator", u"| Name |\n| --- |\n| Ann |"_s, std::nullopt },
        FindCase { "row of other width ends it", u"Name | Age\n--- | ---\nAnn | 31\nBo"_s,
            table({ u"Name"_s, u"Age"_s }, { { u"Ann"_s, u"31"_s } }), 0, 3 },
        FindCase { "blank line ends it", u"a | b\n:--|--:\n1 | 2\n \t\n3 | 4"_s,
            table({ u"a"_s, u"b"_s }, { { u"1"_s, u"2"_s } }), 0, 3 },
        FindCase { "tab table after prose", u"Intro line\nA\tB\n1\t2"_s,
            table({ u"A"_s, u"B"_s }, { { u"1"_s, u"2"_s } }), 1, 3 },
        FindCase { "tab wins over pipe", u"a|b\tc\n---|---\td"_s,
            table({ u"a|b"_s, u"c"_s }, { { u"---|---"_s, u"d"_s } }), 0, 2 },
        FindCase { "leading tab gives an empty cell", u"\tA\n\t1"_s,
            table({ u""_s, u"A"_s }, { { u""_s, u"1"_s } }), 0, 2 },
        FindCase { "separator width not compared", u"| a | b | c |\n|---|---|\n| 1 | 2 | 3 |"_s,
            table({ u"a"_s, u"b"_s, u"c"_s }, { { u"1"_s, u"2"_s, u"3"_s } }), 0, 3 },
        FindCase { "single line", u"a | b"_s, std::nullopt },
        FindCase { "inline Markdown in cells",
            u"| **Tool** | `ls` |\n|---|---|\n| [zlib](<https://zlib.net/>) 1.2 | ![Speed](s.png) |"_s,
            table({ u"Tool"_s, u"ls"_s }, { { u"zlib 1.2"_s, u"Speed"_s } }), 0, 3 },
        FindCase { "escapes read once", u"a \\| b | \\*c\\*\n---|---\n1 | 2"_s,
            table({ u"a | b"_s, u"*c*"_s }, { { u"1"_s, u"2"_s } }), 0, 3 },
        FindCase { "tab cells too", u"snake\\_case\t*x*\n1\t2"_s,
            table({ u"snake_case"_s, u"x"_s }, { { u"1"_s, u"2"_s } }), 0, 2 }));

TEST(TableDetection, Cells)
{
    EXPECT_EQ(pipeCells(u"| a | b |"), (QStringList { u"a"_s, u"b"_s }));
    EXPECT_EQ(pipeCells(u"a | b"), (QStringList { u"a"_s, u"b"_s }));
    EXPECT_EQ(pipeCells(u"||"), (QStringList { QString() }));
    EXPECT_EQ(tabCells(u"a\t b \t"), (QStringList { u"a"_s, u"b"_s, QString() }));
    EXPECT_TRUE(isSeparatorRow(u"---|---"));
    EXPECT_TRUE(isSeparatorRow(u"| :--- | ---: |"));
    EXPECT_FALSE(isSeparatorRow(u"| --- |"));
    EXPECT_FALSE(isSeparatorRow(u"---"));
    EXPECT_FALSE(isSeparatorRow(u"--- | :: "));
    EXPECT_FALSE(isSeparatorRow(u"--- | -x-"));
}

Table withCaption(const QString &caption, int headers)
{
    Table t;
    for (int i = 0; i < headers; ++i)
        t.headers.append(u"H%1"_s.arg(i + 1));
    t.rows = { t.headers };
    t.caption = caption;
    return t;
}

TEST(TableDetection, SplitCaptionsAcceptedAndRefused)
{
    const QString part1 = u"Table part 1 of 3; original table 40 data rows; this part rows 1-20; 5 columns"_s;
    EXPECT_EQ(partInfo(withCaption(part1, 5)), (PartInfo { 1, 3, 40 }));
    EXPECT_EQ(partInfo(withCaption(part1 + u'\n', 5)), (PartInfo { 1, 3, 40 }))
        << "a final line break is allowed";
    struct Refused {
        const char *why;
        QString caption;
        int headers;
    };
    const QList<Refused> refused {
        { "columns differ", part1, 4 },
        { "part zero", u"Table part 0 of 3; original table 40 data rows; this part rows 1-20; 5 columns"_s,
            5 },
        { "part beyond total",
            u"Table part 4 of 3; original table 40 data rows; this part rows 1-20; 5 columns"_s, 5 },
        { "first row zero",
            u"Table part 1 of 3; original table 40 data rows; this part rows 0-20; 5 columns"_s, 5 },
        { "rows reversed",
            u"Table part 1 of 3; original table 40 data rows; this part rows 21-20; 5 columns"_s, 5 },
        { "beyond whole table",
            u"Table part 1 of 3; original table 19 data rows; this part rows 1-20; 5 columns"_s, 5 },
        { "too large",
            u"Table part 99999999999999999999 of 3; original table 40 data rows; this part rows 1-20; 5 "
            u"columns"_s,
            5 },
        { "text after", part1 + u" extra"_s, 5 },
        { "text before", u" "_s + part1, 5 },
        { "two line breaks", part1 + u"\n\n"_s, 5 },
    };
    for (const Refused &r : refused)
        EXPECT_FALSE(partInfo(withCaption(r.caption, r.headers))) << r.why;
    EXPECT_FALSE(partInfo(table({ u"a"_s }, { { u"b"_s } })));
}

TEST(TableDetection, LabelsAndSpokenFormsOfSplitTables)
{
    const Table first
        = withCaption(u"Table part 1 of 3; original table 40 data rows; this part rows 1-20; 5 columns"_s, 5);
    EXPECT_EQ(tableLabel(first), u"Table, part 1 of 3: H1, H2, H3, H4, H5"_s);
    EXPECT_TRUE(fallbackSpeech(interpretationText(first)).startsWith(u"This table has 40 entries. H1, H2"_s));
    const Table second = withCaption(
        u"Table part 2 of 3; original table 40 data rows; this part rows 21-40; 5 columns"_s, 5);
    EXPECT_TRUE(fallbackSpeech(interpretationText(second)).startsWith(u"Continuing the table. H1"_s));
    const Table ordinary = withCaption(first.caption.value(), 4);
    EXPECT_EQ(tableLabel(ordinary), u"Table: "_s + *first.caption);
    EXPECT_TRUE(fallbackSpeech(interpretationText(ordinary)).startsWith(*first.caption + u". H1"_s));
}

TEST(TableDetection, LabelFromCaptionOrHeaders)
{
    Table t = table({ u"Name"_s, u"Age"_s }, { { u"Ann"_s, u"31"_s } });
    EXPECT_EQ(tableLabel(t), u"Table: Name, Age"_s);
    t.caption = QString();
    EXPECT_EQ(tableLabel(t), u"Table: Name, Age"_s);
    t.caption = u"Ages"_s;
    EXPECT_EQ(tableLabel(t), u"Table: Ages"_s);
}

TEST(TableDetection, InterpretationTextAndItsReadingBack)
{
    Table t = table({ u"Name"_s, u"Age"_s }, { { u"Ann"_s, u"31"_s }, { u"Bo"_s, u"27"_s } });
    t.headingBefore = u"Prices"_s;
    t.sentenceBefore = QString();
    EXPECT_EQ(interpretationText(t),
        u"Table (2 rows x 2 columns)\nHeading: Prices\nName | Age\nAnn | 31\nBo | 27"_s);
    EXPECT_EQ(fallbackSpeech(interpretationText(t)), u"Name, Age. Ann, 31. Bo, 27."_s);

    t.caption = u"Ages"_s;
    t.sentenceBefore = u"Before it."_s;
    t.sentenceAfter = u"After it."_s;
    const QString full = interpretationText(t);
    EXPECT_EQ(full,
        u"Table (2 rows x 2 columns)\nHeading: Prices\nBefore: Before it.\nCaption: Ages\nName | Age\n"
        u"Ann | 31\nBo | 27\nAfter: After it."_s);
    const auto back = parseTableText(full);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->headers, t.headers);
    EXPECT_EQ(back->rows, t.rows);
    EXPECT_EQ(back->caption, u"Ages"_s);
    EXPECT_FALSE(back->headingBefore);
    EXPECT_EQ(fallbackSpeech(full), u"Ages. Name, Age. Ann, 31. Bo, 27."_s);

    EXPECT_FALSE(parseTableText(u"Table (1 rows x 1 columns)\nno pipes here"));
    EXPECT_FALSE(parseTableText(u"a | b"));
    EXPECT_EQ(fallbackSpeech(u"no pipes"), u"This table couldn\u2019t be read."_s);
}

TEST(TableDetection, ContextSnippetCutsAtWholeCharacters)
{
    EXPECT_EQ(contextSnippet(QString(300, u'a')), QString(160, u'a'));
    EXPECT_EQ(contextSnippet(QString(60, u'\u20ac')), QString(53, u'\u20ac'));
    // A base letter with its mark is one character of three bytes: never cut.
    QString marked;
    for (int i = 0; i < 60; ++i)
        marked += u"e\u0301"_s;
    EXPECT_EQ(contextSnippet(marked).size(), 53 * 2);
    EXPECT_EQ(contextSnippet(u"short"), u"short"_s);
}

TEST(TableDetection, HtmlTables)
{
    const auto t = parseHTMLTable(
        u"<table><CAPTION class=x> Fruit <b>prices</b> </CAPTION><tr><td>Apple</td><td>1</td></tr>"
        u"<TR><th>Name</th><th>Cost\n &amp; tax</td></tr><tr><th>Pear</th><td>2</td></tr></table>"_s);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->caption, u"Fruit prices"_s);
    EXPECT_EQ(t->headers, (QStringList { u"Name"_s, u"Cost &amp; tax"_s }));
    EXPECT_EQ(t->rows, (QList<QStringList> { { u"Apple"_s, u"1"_s }, { u"Pear"_s, u"2"_s } }));

    EXPECT_FALSE(
        parseHTMLTable(u"<table><tr><th>a</th><th>b</th></tr><tr><td>1</td><td>2</td><td>3</td></tr>"_s));
    EXPECT_FALSE(parseHTMLTable(u"<table><tr><th>a</th></tr></table>"_s));
    EXPECT_FALSE(parseHTMLTable(u"<table></table>"_s));
    const auto noHeader = parseHTMLTable(u"<tr><td>a</td></tr><tr><td>b</td></tr><caption></caption>"_s);
    ASSERT_TRUE(noHeader);
    EXPECT_EQ(noHeader->headers, QStringList { u"a"_s });
    EXPECT_EQ(noHeader->caption, QString()) << "an empty caption element is an empty caption";
    EXPECT_FALSE(parseHTMLTable(u"<tr><td>a</td></tr><tr><td>b</td></tr>"_s)->caption);
}

} // namespace

TEST(TableDetection, RowsReadBackAsWritten)
{
    const QList<QStringList> rows {
        { u"a"_s, u"b"_s },
        { QString(), u"b"_s },
        { u"a"_s, QString() },
        { QString(), QString() },
        { u"a|b"_s, u"|"_s },
        { u"C:\\*"_s, u"ends with \\"_s },
    };
    for (const QStringList &row : rows)
        EXPECT_EQ(pipeCells(pipeRow(row)), row) << pipeRow(row).toStdString();
    EXPECT_EQ(pipeRow({ u"a"_s, u"b"_s }), u"a | b"_s);
    EXPECT_EQ(pipeRow({ QString(), u"b"_s }), u"|  | b |"_s);
}
