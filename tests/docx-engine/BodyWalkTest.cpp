// The body walk: paragraphs, headings, list items, breaks and visibility.

#include "DocxTestInputs.h"

#include <gtest/gtest.h>
#include <string>

using namespace oravel::test::docx;

namespace {

QString html(const QJsonObject &document)
{
    return document.value(QLatin1String("html")).toString();
}

// The blocks as "kind:text" lines (headings as "h<level>:text").
QString blockSummary(const QJsonObject &document)
{
    QStringList lines;
    for (const auto &value : document.value(QLatin1String("blocks")).toArray()) {
        const QJsonObject block = value.toObject();
        QString kind = block.value(QLatin1String("kind")).toString();
        if (kind == QLatin1String("heading"))
            kind = QLatin1String("h") + QString::number(block.value(QLatin1String("level")).toInt());
        if (kind == QLatin1String("image")) {
            lines << kind;
            continue;
        }
        lines << kind + QLatin1Char(':') + block.value(QLatin1String("text")).toString();
    }
    return lines.join(QLatin1Char('|'));
}

struct WalkCase {
    const char *name;
    std::string body;
    const char *html;
    const char *blocks;
    int characters;
};

class DocxBodyWalk : public testing::TestWithParam<WalkCase> { };

TEST_P(DocxBodyWalk, WritesHtmlBlocksAndCounts)
{
    const QJsonObject document = documentOf(GetParam().body);
    EXPECT_EQ(html(document), QString::fromUtf8(GetParam().html));
    EXPECT_EQ(blockSummary(document), QString::fromUtf8(GetParam().blocks));
    EXPECT_EQ(document.value(QLatin1String("textCharacters")).toInt(), GetParam().characters);
}

INSTANTIATE_TEST_SUITE_P(Bodies, DocxBodyWalk,
    testing::Values(WalkCase { "hello", paragraph("Hello"), "<p>Hello</p>\n", "paragraph:Hello", 5 },
        WalkCase {
            "emptyParagraphKeepsTags", "<w:p/>" + paragraph("x"), "<p></p>\n<p>x</p>\n", "paragraph:x", 1 },
        WalkCase { "outlineLevelBeatsStyle",
            styled(R"(<w:pStyle w:val="Normal"/><w:outlineLvl w:val="0"/>)", "T"), "<h1>T</h1>\n", "h1:T",
            1 },
        WalkCase { "outlineNineFallsBackToStyle",
            styled(R"(<w:pStyle w:val="Heading2"/><w:outlineLvl w:val="9"/>)", "T"), "<h2>T</h2>\n", "h2:T",
            1 },
        WalkCase { "outlineNineWithoutStyle", styled(R"(<w:outlineLvl w:val="9"/>)", "T"), "<p>T</p>\n",
            "paragraph:T", 1 },
        WalkCase { "outlineFive", styled(R"(<w:outlineLvl w:val="+05"/>)", "T"), "<h6>T</h6>\n", "h6:T", 1 },
        WalkCase { "onlyFirstOutlineCounts",
            styled(R"(<w:outlineLvl w:val="x"/><w:outlineLvl w:val="1"/>)", "T"), "<p>T</p>\n", "paragraph:T",
            1 },
        WalkCase {
            "styleWithPlus", styled(R"(<w:pStyle w:val="heading+3"/>)", "T"), "<h3>T</h3>\n", "h3:T", 1 },
        WalkCase { "styleWithSpace", styled(R"(<w:pStyle w:val="Heading 1"/>)", "T"), "<p>T</p>\n",
            "paragraph:T", 1 },
        WalkCase {
            "styleZero", styled(R"(<w:pStyle w:val="heading0"/>)", "T"), "<p>T</p>\n", "paragraph:T", 1 },
        WalkCase {
            "styleSeven", styled(R"(<w:pStyle w:val="HEADING7"/>)", "T"), "<p>T</p>\n", "paragraph:T", 1 },
        WalkCase {
            "styleAlone", styled(R"(<w:pStyle w:val="Heading"/>)", "T"), "<p>T</p>\n", "paragraph:T", 1 },
        WalkCase { "listItem", styled("<w:numPr/>", "One"), "<p>\u2022 One</p>\n", "listItem:One", 3 },
        WalkCase { "numberedHeading", styled(R"(<w:outlineLvl w:val="0"/><w:numPr/>)", "T"),
            "<h1>\u2022 T</h1>\n", "h1:T", 1 },
        WalkCase { "vanishFalseIsVisible", vanishing(R"( w:val="false")"), "<p>Ahidden</p>\n",
            "paragraph:Ahidden", 7 },
        WalkCase {
            "vanishZeroIsVisible", vanishing(R"( w:val="0")"), "<p>Ahidden</p>\n", "paragraph:Ahidden", 7 },
        WalkCase {
            "vanishOffIsVisible", vanishing(R"( w:val="off")"), "<p>Ahidden</p>\n", "paragraph:Ahidden", 7 },
        WalkCase { "vanishHides", vanishing(""), "<p>A</p>\n", "paragraph:A", 1 },
        WalkCase { "vanishTrueHides", vanishing(R"( w:val="true")"), "<p>A</p>\n", "paragraph:A", 1 },
        WalkCase { "vanishEmptyHides", vanishing(R"( w:val="")"), "<p>A</p>\n", "paragraph:A", 1 },
        WalkCase { "vanishInFormattingChangeIsNotOn",
            "<w:p><w:r><w:rPr><w:rPrChange><w:rPr><w:vanish/></w:rPr></w:rPrChange></w:rPr><w:t>A</w:t></"
            "w:r></w:p>",
            "<p>A</p>\n", "paragraph:A", 1 },
        WalkCase { "deletedAndInserted",
            "<w:p><w:del><w:r><w:t>gone</w:t></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins>"
            "<w:moveFrom><w:r><w:t>away</w:t></w:r></w:moveFrom><w:moveTo><w:r><w:t>!</w:t></w:r></"
            "w:moveTo></w:p>",
            "<p>new!</p>\n", "paragraph:new!", 4 },
        WalkCase { "choiceOverFallback",
            "<w:p><w:r><mc:AlternateContent><mc:Choice><w:t>C</w:t></mc:Choice>"
            "<mc:Fallback><w:t>F</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>",
            "<p>C</p>\n", "paragraph:C", 1 },
        WalkCase { "firstChoiceOnly",
            "<mc:AlternateContent><mc:Choice>" + paragraph("one") + "</mc:Choice><mc:Choice>"
                + paragraph("two") + "</mc:Choice></mc:AlternateContent>",
            "<p>one</p>\n", "paragraph:one", 3 },
        WalkCase { "fallbackWithoutChoice",
            "<mc:AlternateContent><mc:Fallback>" + paragraph("F") + "</mc:Fallback></mc:AlternateContent>",
            "<p>F</p>\n", "paragraph:F", 1 },
        WalkCase { "tabAndBreak",
            "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/></w:r></w:p>",
            "<p>a b<br>c<br></p>\n", "paragraph:a b\nc\n", 6 },
        WalkCase { "tabStopsAreNotText",
            "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/><w:tab w:val=\"center\"/><w:tab "
            "w:val=\"right\"/></w:tabs>"
            "</w:pPr><w:r><w:t>X</w:t></w:r></w:p>",
            "<p>X</p>\n", "paragraph:X", 1 },
        WalkCase { "escaped", paragraph("&lt;a&gt; &amp; \"q\" 'x'"),
            "<p>&lt;a&gt; &amp; &quot;q&quot; 'x'</p>\n", "paragraph:<a> & \"q\" 'x'", 13 },
        WalkCase { "contentControlsAndCustomMarkup",
            "<w:sdt><w:sdtContent>" + paragraph("in") + "</w:sdtContent></w:sdt><w:customXml>"
                + paragraph("x") + "</w:customXml>",
            "<p>in</p>\n<p>x</p>\n", "paragraph:in|paragraph:x", 3 },
        WalkCase { "textBoxIsItsOwnParagraph",
            "<w:p><w:r><w:t>After the box.</w:t><w:pict><w:txbxContent>" + paragraph("Callout: note")
                + "</w:txbxContent></w:pict><w:t> More.</w:t></w:r></w:p>",
            "<p>After the box.</p>\n<p>Callout: note</p>\n<p> More.</p>\n",
            "paragraph:After the box.|paragraph:Callout: note|paragraph: More.", 33 },
        WalkCase { "textBoxOfDrawingMarkupWithFallback",
            "<w:p><w:r><w:t>A</w:t><mc:AlternateContent><mc:Choice><w:drawing><wps:txbx><w:txbxContent>"
                + paragraph("Box")
                + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict>"
                  "<v:textbox><w:txbxContent>"
                + paragraph("Box")
                + "</w:txbxContent></v:textbox></w:pict>"
                  "</mc:Fallback></mc:AlternateContent></w:r></w:p>",
            "<p>A</p>\n<p>Box</p>\n<p></p>\n", "paragraph:A|paragraph:Box", 4 },
        WalkCase { "textOnlyFromFirstTextChild",
            "<w:p><w:r><w:t><!--c-->x</w:t><w:t>y<!--c-->z</w:t></w:r></w:p>", "<p>y</p>\n", "paragraph:y",
            1 },
        WalkCase { "cdataIsText", "<w:p><w:r><w:t>a<![CDATA[<b>]]>c</w:t></w:r></w:p>",
            "<p>a&lt;b&gt;c</p>\n", "paragraph:a<b>c", 5 },
        WalkCase { "whiteSpaceOnlyMakesNoBlock", paragraph("\u00a0 ") + paragraph("x"),
            "<p>\u00a0 </p>\n<p>x</p>\n", "paragraph:x", 3 },
        WalkCase { "blockTextIsNotTrimmed", paragraph(" a "), "<p> a </p>\n", "paragraph: a ", 3 }),
    [](const testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

TEST(DocxBodyWalk, HiddenBodyHasNoContent)
{
    EXPECT_EQ(outcome(docxPackage("<w:p/>")), "emptyDocument");
    const std::string xml
        = R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:del><w:body>)"
        + paragraph("x") + "</w:body></w:del></w:document>";
    EXPECT_EQ(outcome(zipArchive({ { .name = "[Content_Types].xml", .data = contentTypes() },
                  { .name = "word/document.xml", .data = xml } })),
        "emptyDocument");
}

} // namespace
