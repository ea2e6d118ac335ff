// The converter's envelopes byte for byte against the stored ones
// (stored-envelopes.txt): the stored documents and fuzzing seeds, bodies
// whose rules look ahead, cut and damaged parts, the parser's limits, and the
// inputs of the tests of each behaviour. Every case is rebuilt here as it was
// recorded, and a case without a stored envelope fails.

#include "DocxTestInputs.h"
#include "StoredEnvelopes.h"

#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oravel::test::docx {
namespace {

std::string readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// Name and bytes of each stored package.
std::vector<std::pair<std::string, std::string>> storedDocuments()
{
    std::vector<std::pair<std::string, std::string>> documents { { "letter.docx",
        readFile(QStringLiteral(ORAVEL_TEST_DATA "/import/letter.docx")) } };
    for (const char *seed : { "image.docx", "table.docx", "text.docx" })
        documents.emplace_back(seed,
            readFile(QStringLiteral(ORAVEL_TEST_DATA "/../fuzz/corpus/docx_convert/") + QLatin1String(seed)));
    return documents;
}

TEST(DocxRegression, StoredDocumentsAndFuzzingSeeds)
{
    for (const auto &[name, bytes] : storedDocuments())
        expectStoredEnvelope("document " + name, bytes);
}

// Each byte of a stored package flipped in turn: mostly refused packages,
// and whatever the package reader lets through.
TEST(DocxRegression, DamagedStoredDocuments)
{
    for (const auto &[name, document] : storedDocuments()) {
        for (std::size_t at = 0; at < document.size(); ++at) {
            std::string bytes = document;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
            expectStoredEnvelope(name + " flipped at " + std::to_string(at), bytes);
        }
    }
}

const std::string kPicture = picture("rId1", R"( descr="A chart")");
const std::string kImageRelationship = relationship("rId1", "media/a.png");

std::string withPicture(std::string_view body)
{
    return docxPackage(PackageParts { .body = std::string(body),
        .relationships = kImageRelationship,
        .extra = { { .name = "word/media/a.png", .data = "\x89PNG" } } });
}

std::string mainPartOnly(std::string_view document)
{
    return zipArchive({ { .name = "[Content_Types].xml", .data = contentTypes() },
        { .name = "word/document.xml", .data = std::string(document) } });
}

// Bodies where a rule depends on what comes later, or on odd markup.
const std::vector<std::string> kBodies {
    paragraph("Hello"),
    R"(<w:p><w:r><w:t>before</w:t></w:r><w:pPr><w:pStyle w:val="Heading2"/><w:numPr/></w:pPr></w:p>)",
    R"(<w:p><w:pPr><w:outlineLvl w:val="0"/><w:outlineLvl w:val="3"/></w:pPr><w:r><w:t>T</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:t>hidden later</w:t><w:rPr><w:vanish/></w:rPr></w:r><w:r><w:t>shown</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:rPr><w:vanish w:val="off"/></w:rPr><w:t>off</w:t></w:r><w:r><w:rPr><w:vanish w:val="0"/></w:rPr><w:t>zero</w:t></w:r></w:p>)",
    R"(<mc:AlternateContent><mc:Fallback>)" + paragraph("fallback") + R"(</mc:Fallback><mc:Choice>)"
        + paragraph("choice") + "</mc:Choice></mc:AlternateContent>",
    R"(<mc:AlternateContent><mc:Fallback>)" + paragraph("only fallback")
        + "</mc:Fallback></mc:AlternateContent>",
    "<w:sdt><w:sdtContent><mc:Choice>" + paragraph("first") + "</mc:Choice><mc:Choice>" + paragraph("second")
        + "</mc:Choice><x:Choice xmlns:x=\"urn:x\">" + paragraph("third")
        + "</x:Choice></w:sdtContent></w:sdt>",
    "<w:del>" + paragraph("deleted") + "</w:del><w:ins>" + paragraph("inserted") + "</w:ins><w:moveFrom>"
        + paragraph("moved") + "</w:moveFrom>",
    "<w:r>" + paragraph("in a run") + "<w:rPr><w:vanish/></w:rPr></w:r><w:r>" + paragraph("in a shown run")
        + "</w:r>",
    R"(<w:p><w:r><w:t>a<!-- c -->b</w:t><w:t><?pi x?>c</w:t><w:t>d<![CDATA[<e>]]>&amp;&#38;&lt;</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:t>x<w:t>inner</w:t>y</w:t><w:tab/><w:br/><w:cr/></w:r><w:pPr><w:tabs><w:tab/></w:tabs></w:pPr></w:p>)",
    R"(<w:p><w:r><w:t>A</w:t></w:r><w:r><w:drawing><wp:inline><a:graphic><a:blip r:embed="rId1"/></a:graphic><wp:docPr descr="after"/></wp:inline></w:drawing></w:r><w:r><w:t>B</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:drawing><wp:docPr descr="" title="t"/><a:blip r:embed="rId1"/></w:drawing></w:r></w:p>)",
    R"(<w:p><w:r><w:drawing><wp:docPr title="only title"/><a:blip r:embed="rId1"/><w:drawing><a:blip r:embed="rId1"/></w:drawing></w:drawing></w:r></w:p>)",
    R"(<w:p><w:r><w:t xml:space="preserve"> </w:t></w:r>)" + kPicture + R"(<w:r><w:t>B</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:t>outer</w:t><w:drawing><wps:txbx><w:txbxContent>)" + paragraph("boxed")
        + "<w:tbl><w:tr><w:tc>" + paragraph("box cell")
        + R"(</w:tc></w:tr></w:tbl></w:txbxContent></wps:txbx></w:drawing><w:t>after</w:t></w:r></w:p>)",
    "<w:tbl><w:tr><w:tc>" + paragraph("a") + paragraph("b")
        + "</w:tc><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + paragraph("c")
        + "</w:tc></w:tr><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>"
          "<w:tr><w:trPr><w:gridBefore "
          "w:val=\"1\"/></w:trPr><w:tc><w:p><w:r><w:t>d</w:t></w:r></w:p><w:tcPr><w:gridSpan "
          "w:val=\"+2\"/></w:tcPr></w:tc></w:tr></w:tbl>",
    "<w:tbl><w:tr><w:tc><w:del>" + paragraph("gone") + "</w:del>" + paragraph("kept") + "<w:tbl><w:tr><w:tc>"
        + paragraph("nested")
        + "</w:tc></w:tr></w:tbl></w:tc></w:tr><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc>"
        + paragraph("late header") + "</w:tc></w:tr><w:sdt><w:tr><w:tc>" + paragraph("wrapped row")
        + "</w:tc></w:tr></w:sdt></w:tbl>",
    "<w:tbl><w:tr><w:trPr><w:tblHeader w:val=\"false\"/></w:trPr><w:tc>" + paragraph("h")
        + "</w:tc></w:tr><w:tr><w:tc>" + kPicture + "</w:tc></w:tr></w:tbl>",
    R"(<w:p><w:r><w:t>)" + std::string(2500, 'x') + "</w:t></w:r></w:p><w:tbl><w:tr><w:tc>"
        + paragraph(std::string(1500, 'y')) + "</w:tc></w:tr><w:tr><w:tc>" + paragraph(std::string(1500, 'z'))
        + "</w:tc></w:tr><w:tr><w:tc>" + paragraph(std::string(2999, 'w')) + "</w:tc></w:tr></w:tbl>",
    R"(<w:drawing><wp:docPr descr="outside"/>)" + paragraph("p in drawing") + "</w:drawing>",
    R"(<w:p xmlns:w="urn:not-word"><w:r><w:t>other namespace</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:t>strict</w:t></w:r><s:r xmlns:s="http://purl.oclc.org/ooxml/wordprocessingml/main"><s:t>too</s:t></s:r></w:p>)",
    R"(<w:p><w:pPr><w:pStyle x:val="Heading1" xmlns:x="urn:x"/></w:pPr><w:r><w:t>any namespace val</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:drawing><wp:docPr descr="&amp;&lt;&quot;&#38;#38;"/><a:blip r:embed="rId1"/></w:drawing></w:r></w:p>)",
    "<w:customXml><w:smartTag>" + paragraph("wrapped") + "</w:smartTag></w:customXml>" + kPicture,
};

TEST(DocxRegression, BodiesThatLookAhead)
{
    for (std::size_t i = 0; i < kBodies.size(); ++i)
        expectStoredEnvelope("body " + std::to_string(i), withPicture(kBodies[i]));
}

// The body not where it usually is, or hidden by what surrounds it.
TEST(DocxRegression, SurroundingsOfTheBody)
{
    const std::string ns = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
                           R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
                           R"( xmlns:wp="urn:wp" xmlns:a="urn:a" xmlns:r="urn:r")";
    const std::string body = "<w:body>" + paragraph("text") + "</w:body>";
    const std::vector<std::string> documents {
        "<w:body" + ns + ">" + paragraph("root") + "</w:body>",
        "<w:document" + ns + "><w:x><w:y>" + body + "</w:y></w:x></w:document>",
        "<w:document" + ns + "><w:r>" + body + "</w:r></w:document>",
        "<w:document" + ns + "><w:r>" + body + "<w:rPr><w:vanish/></w:rPr></w:r></w:document>",
        "<w:document" + ns + "><w:r><w:rPr><w:vanish/></w:rPr>" + body + "</w:r></w:document>",
        "<w:document" + ns + "><mc:AlternateContent><mc:Fallback>" + body
            + "</mc:Fallback></mc:AlternateContent></w:document>",
        "<w:document" + ns + "><mc:AlternateContent><mc:Fallback>" + body
            + "</mc:Fallback><mc:Choice/></mc:AlternateContent></w:document>",
        "<w:document" + ns + "><mc:Choice/><mc:Choice>" + body + "</mc:Choice></w:document>",
        "<w:document" + ns + "><w:del>" + body + "</w:del><w:body>" + paragraph("second")
            + "</w:body></w:document>",
        "<w:document" + ns + "><w:p>" + body + "</w:p></w:document>",
        "<w:document" + ns + "><w:sectPr/></w:document>",
        "<w:document" + ns
            + R"(><w:drawing><wp:docPr descr="before"/><w:body><w:p><a:blip r:embed="rId1"/></w:p></w:body></w:drawing></w:document>)",
        "<w:document" + ns
            + R"(><w:drawing><w:body><w:p><a:blip r:embed="rId1"/></w:p><wp:docPr title="inside"/></w:body></w:drawing></w:document>)",
        "<w:document" + ns
            + R"(><w:drawing><w:x><w:body><w:p><a:blip r:embed="rId1"/></w:p></w:body></w:x><wp:docPr descr="after"/></w:drawing></w:document>)",
        "<w:document" + ns
            + R"(><w:drawing><w:body><w:p><a:blip r:embed="rId1"/></w:p></w:body></w:drawing></w:document>)",
        "<w:document" + ns + "><w:body/></w:document>",
    };
    for (std::size_t i = 0; i < documents.size(); ++i)
        expectStoredEnvelope("surroundings " + std::to_string(i),
            zipArchive({ { .name = "[Content_Types].xml", .data = contentTypes() },
                { .name = "word/document.xml", .data = documents[i] },
                { .name = "word/_rels/document.xml.rels", .data = relationshipsXml(kImageRelationship) },
                { .name = "word/media/a.png", .data = "\x89PNG" } }));
}

// A document with a bit of everything, cut short at every few bytes and
// with each tag's name damaged in turn.
TEST(DocxRegression, CutAndDamagedMainParts)
{
    std::string body;
    for (const auto &piece : kBodies)
        body += piece;
    const std::string document = documentXml(body);
    for (std::size_t length = 0; length < document.size(); length += 7)
        expectStoredEnvelope("cut at " + std::to_string(length), mainPartOnly(document.substr(0, length)));
    for (std::size_t at = document.find('<'); at != std::string::npos; at = document.find('<', at + 1)) {
        std::string damaged = document;
        damaged[at + 1] = damaged[at + 1] == '/' ? 'x' : '/';
        expectStoredEnvelope("damaged tag at " + std::to_string(at), mainPartOnly(damaged));
    }
}

TEST(DocxRegression, LimitsOfTheParser)
{
    std::string nested;
    for (int depth : { 127, 128, 255, 300 }) {
        nested.clear();
        for (int i = 0; i < depth; ++i)
            nested += "<w:sdt>";
        nested += paragraph("deep");
        for (int i = 0; i < depth; ++i)
            nested += "</w:sdt>";
        expectStoredEnvelope("depth " + std::to_string(depth), docxPackage(nested));
    }
    std::string manyNodes;
    for (int i = 0; i < 150'000; ++i)
        manyNodes += "<w:p/><!---->";
    expectStoredEnvelope("node limit", docxPackage(manyNodes + paragraph("end")));
    // A text node is measured from its second piece on; at the limit the
    // parser stops and keeps what it read.
    const std::string half(5'000'000, 'x');
    expectStoredEnvelope("text cap after a reference",
        docxPackage("<w:p><w:r><w:t>" + half + "&#38;" + half + "</w:t></w:r></w:p>" + paragraph("lost")));
    expectStoredEnvelope("text cap in CDATA",
        docxPackage("<w:p><w:r><w:t>" + half + "<![CDATA[" + half + "y]]></w:t></w:r></w:p>"));
    expectStoredEnvelope("text of one piece over the cap",
        docxPackage("<w:p><w:r><w:t>" + std::string(10'000'001, 'x') + "</w:t></w:r></w:p>"));
    expectStoredEnvelope("attribute over the cap",
        docxPackage(R"(<w:p><w:r><w:t a=")" + std::string(10'000'001, 'a') + R"(">x</w:t></w:r></w:p>)"));
    expectStoredEnvelope("entity declared in a DOCTYPE",
        mainPartOnly(
            R"(<!DOCTYPE d [<!ENTITY e "boom">]><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>&e;</w:t></w:r></w:p></w:body></w:document>)"));
    expectStoredEnvelope("undeclared entity",
        mainPartOnly(
            R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>&undeclared;</w:t></w:r></w:p></w:body></w:document>)"));
}

// The inputs of the tests of each behaviour, under the names of their cases.

void expectStored(std::string_view group, const std::vector<std::pair<std::string, std::string>> &cases)
{
    for (const auto &[name, bytes] : cases)
        expectStoredEnvelope(std::string(group) + " " + name, bytes);
}

TEST(DocxRegression, BodyWalk)
{
    std::vector<std::pair<std::string, std::string>> bodies {
        { "hello", paragraph("Hello") },
        { "emptyParagraphKeepsTags", "<w:p/>" + paragraph("x") },
        { "outlineLevelBeatsStyle", styled(R"(<w:pStyle w:val="Normal"/><w:outlineLvl w:val="0"/>)", "T") },
        { "outlineNineFallsBackToStyle",
            styled(R"(<w:pStyle w:val="Heading2"/><w:outlineLvl w:val="9"/>)", "T") },
        { "outlineNineWithoutStyle", styled(R"(<w:outlineLvl w:val="9"/>)", "T") },
        { "outlineFive", styled(R"(<w:outlineLvl w:val="+05"/>)", "T") },
        { "onlyFirstOutlineCounts", styled(R"(<w:outlineLvl w:val="x"/><w:outlineLvl w:val="1"/>)", "T") },
        { "styleWithPlus", styled(R"(<w:pStyle w:val="heading+3"/>)", "T") },
        { "styleWithSpace", styled(R"(<w:pStyle w:val="Heading 1"/>)", "T") },
        { "styleZero", styled(R"(<w:pStyle w:val="heading0"/>)", "T") },
        { "styleSeven", styled(R"(<w:pStyle w:val="HEADING7"/>)", "T") },
        { "styleAlone", styled(R"(<w:pStyle w:val="Heading"/>)", "T") },
        { "listItem", styled("<w:numPr/>", "One") },
        { "numberedHeading", styled(R"(<w:outlineLvl w:val="0"/><w:numPr/>)", "T") },
        { "vanishFalseIsVisible", vanishing(R"( w:val="false")") },
        { "vanishZeroIsVisible", vanishing(R"( w:val="0")") },
        { "vanishOffIsVisible", vanishing(R"( w:val="off")") },
        { "vanishHides", vanishing("") },
        { "vanishTrueHides", vanishing(R"( w:val="true")") },
        { "vanishEmptyHides", vanishing(R"( w:val="")") },
        { "vanishInFormattingChangeIsNotOn",
            "<w:p><w:r><w:rPr><w:rPrChange><w:rPr><w:vanish/></w:rPr></w:rPrChange></w:rPr><w:t>A</w:t></"
            "w:r></w:p>" },
        { "deletedAndInserted",
            "<w:p><w:del><w:r><w:t>gone</w:t></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins>"
            "<w:moveFrom><w:r><w:t>away</w:t></w:r></w:moveFrom><w:moveTo><w:r><w:t>!</w:t></w:r></"
            "w:moveTo></w:p>" },
        { "choiceOverFallback",
            "<w:p><w:r><mc:AlternateContent><mc:Choice><w:t>C</w:t></mc:Choice>"
            "<mc:Fallback><w:t>F</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>" },
        { "firstChoiceOnly",
            "<mc:AlternateContent><mc:Choice>" + paragraph("one") + "</mc:Choice><mc:Choice>"
                + paragraph("two") + "</mc:Choice></mc:AlternateContent>" },
        { "fallbackWithoutChoice",
            "<mc:AlternateContent><mc:Fallback>" + paragraph("F") + "</mc:Fallback></mc:AlternateContent>" },
        { "tabAndBreak", "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/></w:r></w:p>" },
        { "tabStopsAreNotText",
            "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/><w:tab w:val=\"center\"/><w:tab "
            "w:val=\"right\"/></w:tabs>"
            "</w:pPr><w:r><w:t>X</w:t></w:r></w:p>" },
        { "escaped", paragraph("&lt;a&gt; &amp; \"q\" 'x'") },
        { "contentControlsAndCustomMarkup",
            "<w:sdt><w:sdtContent>" + paragraph("in") + "</w:sdtContent></w:sdt><w:customXml>"
                + paragraph("x") + "</w:customXml>" },
        { "textBoxIsItsOwnParagraph",
            "<w:p><w:r><w:t>After the box.</w:t><w:pict><w:txbxContent>" + paragraph("Callout: note")
                + "</w:txbxContent></w:pict><w:t> More.</w:t></w:r></w:p>" },
        { "textBoxOfDrawingMarkupWithFallback",
            "<w:p><w:r><w:t>A</w:t><mc:AlternateContent><mc:Choice><w:drawing><wps:txbx><w:txbxContent>"
                + paragraph("Box")
                + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict>"
                  "<v:textbox><w:txbxContent>"
                + paragraph("Box")
                + "</w:txbxContent></v:textbox></w:pict>"
                  "</mc:Fallback></mc:AlternateContent></w:r></w:p>" },
        { "textOnlyFromFirstTextChild", "<w:p><w:r><w:t><!--c-->x</w:t><w:t>y<!--c-->z</w:t></w:r></w:p>" },
        { "cdataIsText", "<w:p><w:r><w:t>a<![CDATA[<b>]]>c</w:t></w:r></w:p>" },
        { "whiteSpaceOnlyMakesNoBlock", paragraph("\u00a0 ") + paragraph("x") },
        { "blockTextIsNotTrimmed", paragraph(" a ") },
        { "emptyDocument", "<w:p/>" },
    };
    for (auto &[name, body] : bodies)
        body = docxPackage(body);
    bodies.emplace_back("hiddenBody",
        mainPartOnly(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                     "<w:del><w:body>"
            + paragraph("x") + "</w:body></w:del></w:document>"));
    expectStored("body walk", bodies);
}

TEST(DocxRegression, Images)
{
    const std::string onePicture = inParagraph(picture("rId1"));
    const std::string textAround
        = inParagraph("<w:r><w:t>A</w:t></w:r>" + picture("rId1") + "<w:r><w:t>B</w:t></w:r>");
    expectStored("image",
        {
            { "inlinesThePartAsDataUri", withImage(onePicture, "media/image1.PNG", "word/media/image1.PNG") },
            { "target relative", withImage(onePicture, "media/a.png", "word/media/a.png") },
            { "target absolute", withImage(onePicture, "/word/media/a.png", "word/media/a.png") },
            { "target absoluteOutsideWord", withImage(onePicture, "/media/a.png", "word//media/a.png") },
            { "kind jpg", withImage(onePicture, "media/a.jpg", "word/media/a.jpg") },
            { "kind JPEG", withImage(onePicture, "media/a.JPEG", "word/media/a.JPEG") },
            { "kind gif", withImage(onePicture, "media/a.gif", "word/media/a.gif") },
            { "kind tif", withImage(onePicture, "media/a.tif", "word/media/a.tif") },
            { "kind tiff", withImage(onePicture, "media/a.tiff", "word/media/a.tiff") },
            { "kind bmp", withImage(onePicture, "media/a.bmp", "word/media/a.bmp") },
            { "kind webp", withImage(onePicture, "media/a.webp", "word/media/a.webp") },
            { "base64 of 3 bytes", withImage(onePicture, "a.gif", "word/a.gif", "GIF") },
            { "base64 of 4 bytes", withImage(onePicture, "a.gif", "word/a.gif", "GIF8") },
            { "base64 of 5 bytes", withImage(onePicture, "a.gif", "word/a.gif", "GIF89") },
            { "alt none", withImage(onePicture) },
            { "alt description", withImage(inParagraph(picture("rId1", R"( descr="A cat")"))) },
            { "alt titleOnly", withImage(inParagraph(picture("rId1", R"( title="Title")"))) },
            { "alt emptyDescriptionWinsOverTitle",
                withImage(inParagraph(picture("rId1", R"( descr="" title="Title")"))) },
            { "alt escaped", withImage(inParagraph(picture("rId1", R"( descr="&quot;x&quot; &amp; y")"))) },
            { "pictureOutsideDrawing",
                withImage(inParagraph(
                    R"(<w:r><w:pict><wp:docPr descr="x"/><a:blip r:embed="rId1"/></w:pict></w:r>)")) },
            { "unsafeTargets",
                withImagePart(paragraph("text"), "media/a.png", "word/media/a.png", "PNG",
                    relationship("rId2", "../x.png") + relationship("rId3", "..\\y.png")
                        + relationship("rId4", "../z.png", kImageType, R"( TargetMode="External")")) },
            { "missingPart", withImage(onePicture, "media/missing.png", "word/media/a.png") },
            { "onlySkippedPictures", docxPackage(onePicture) },
            { "textAround", withImage(textAround) },
            { "textAround unsupported", withImage(textAround, "media/a.svg", "word/media/a.svg") },
            { "leadingSpace",
                withImage(inParagraph(R"(<w:r><w:t xml:space="preserve"> </w:t></w:r>)" + picture("rId1")
                    + "<w:r><w:t>B</w:t></w:r>")) },
        });
    expectStored("image skipped",
        {
            { "linked",
                withSkippedImage(inParagraph(R"(<w:r><w:drawing><a:blip r:link="rId1"/></w:drawing></w:r>)"),
                    relationship("rId1", "media/a.png")) },
            { "noRelationshipsPart", withSkippedImage(onePicture, "") },
            { "unknownId",
                withSkippedImage(inParagraph(picture("rId2")), relationship("rId1", "media/a.png")) },
            { "external",
                withSkippedImage(onePicture,
                    relationship(
                        "rId1", "https://example.invalid/a.png", kImageType, R"( TargetMode="External")")) },
            { "notAnImageRelationship",
                withSkippedImage(onePicture,
                    relationship("rId1", "media/a.png",
                        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink")) },
            { "unsupportedKind",
                withSkippedImage(inParagraph(picture("rId1") + picture("rId1") + picture("rId1")),
                    relationship("rId1", "media/a.svg")) },
            { "noExtension", withSkippedImage(onePicture, relationship("rId1", "media/image")) },
            { "parentTarget", withSkippedImage(onePicture, relationship("rId1", "../media/a.png")) },
            { "colonTarget", withSkippedImage(onePicture, relationship("rId1", "c:/a.png")) },
            { "hiddenRunHasNoPicture",
                withSkippedImage(
                    R"(<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:drawing><a:blip r:embed="rId9"/></w:drawing></w:r>)"
                    "<w:r><w:drawing><a:blip/></w:drawing></w:r></w:p>",
                    "") },
        });
    const std::string twoLarge = picture("rId1") + picture("rId2");
    expectStoredEnvelope("image two of 14 MiB", withLargePictures(inParagraph(twoLarge)));
    expectStoredEnvelope("image three of 14 MiB", withLargePictures(inParagraph(twoLarge + picture("rId3"))));
}

TEST(DocxRegression, Tables)
{
    const std::string long1500(1500, 'a');
    const std::string cost1000(999, 'b');
    expectStored("table",
        {
            { "twoByTwo", afterParagraph(table(grid(2) + row({ "a", "b" }) + row({ "c", "d" }))) },
            { "header bare", afterParagraph(table(row({ "H" }, "<w:tblHeader/>") + row({ "d" }))) },
            { "header true",
                afterParagraph(table(row({ "H" }, R"(<w:tblHeader w:val="true"/>)") + row({ "d" }))) },
            { "header one",
                afterParagraph(table(row({ "H" }, R"(<w:tblHeader w:val="1"/>)") + row({ "d" }))) },
            { "header off",
                afterParagraph(table(row({ "H" }, R"(<w:tblHeader w:val="off"/>)") + row({ "d" }))) },
            { "header false",
                afterParagraph(table(row({ "H" }, R"(<w:tblHeader w:val="false"/>)") + row({ "d" }))) },
            { "header zero",
                afterParagraph(table(row({ "H" }, R"(<w:tblHeader w:val="0"/>)") + row({ "d" }))) },
            { "header none", afterParagraph(table(row({ "H" }) + row({ "d" }))) },
            { "gridBeforeAndSpan",
                afterParagraph(table(R"(<w:tr><w:trPr><w:gridBefore w:val="2"/></w:trPr>)"
                                     R"(<w:tc><w:tcPr><w:gridSpan w:val="3"/></w:tcPr>)"
                    + paragraph("t") + "</w:tc></w:tr>")) },
            { "cellParagraphsAndNestedTable",
                afterParagraph(table("<w:tr><w:tc>" + paragraph("A") + paragraph("B") + "<w:p/></w:tc><w:tc>"
                    + table(row({ "n1", "n2" })) + "</w:tc></w:tr>")) },
            { "longTableSplit",
                afterParagraph(table(headerRow({ "Name" }) + row({ long1500 }) + row({ long1500 })
                    + row({ long1500 }) + row({ long1500 }))) },
            { "partsUpToTheBudget",
                afterParagraph(table(headerRow({ "Name" }) + row({ cost1000 }) + row({ cost1000 })
                    + row({ cost1000 }) + row({ cost1000 }) + row({ cost1000 }))) },
            { "rowAtTheBudget", docxPackage(table(headerRow({ "Name" }) + row({ std::string(2994, 'r') }))) },
            { "rowOverTheBudget",
                afterParagraph(table(headerRow({ "Name" }) + row({ std::string(2995, 'r') }))) },
            { "headerAtTheBudget", docxPackage(table(headerRow({ std::string(2999, 'h') }))) },
            { "headerOverTheBudget", afterParagraph(table(headerRow({ std::string(3000, 'h') }))) },
            { "gridWithoutRows", afterParagraph(table(grid(3))) },
            { "empty", afterParagraph(table("")) },
            { "rows100000", afterParagraph(table(emptyRows(100'000))) },
            { "rows100001", afterParagraph(table(emptyRows(100'001))) },
            { "span 0", afterParagraph(spanned("0")) },
            { "span x", docxPackage(spanned("x")) },
            { "span empty", docxPackage(spanned("")) },
            { "span +", docxPackage(spanned("+")) },
            { "span -", docxPackage(spanned("-")) },
            { "span -1", docxPackage(spanned("-1")) },
            { "span overflowing", docxPackage(spanned("99999999999999999999999")) },
            { "span 1024", afterParagraph(spanned("1024")) },
            { "span 1025", afterParagraph(spanned("1025")) },
            { "gridBefore 1024", afterParagraph(before(1024)) },
            { "gridBefore 1025", afterParagraph(before(1025)) },
            { "grid 1024", afterParagraph(table(grid(1024))) },
            { "grid 1025", afterParagraph(table(grid(1025))) },
            { "cells 249501", afterParagraph(fiveHundredCellTables(499) + table(headerRow({ "c" }))) },
            { "cells 250000", afterParagraph(fiveHundredCellTables(500)) },
            { "cells 250001", afterParagraph(fiveHundredCellTables(500) + table(headerRow({ "c" }))) },
            { "renderedCells 250000", docxPackage(renderedCellTable(1250)) },
            { "renderedCells 250200", afterParagraph(renderedCellTable(1251)) },
            { "parts 4096", docxPackage(partsTable(4096)) },
            { "parts 4097", afterParagraph(partsTable(4097)) },
            { "imagesFollow",
                withImage(
                    table("<w:tr>" + cellWithImages() + "</w:tr>"), "media/a.png", "word/media/a.png") },
            { "skippedImagesFollow",
                afterParagraph(table("<w:tr><w:tc><w:p>" + picture("rId1") + "</w:p></w:tc></w:tr>")) },
        });
}

TEST(DocxRegression, Packages)
{
    expectStored("package",
        {
            { "entries4096", withEntryCount(4096) },
            { "entries4097", withEntryCount(4097) },
            { "declared16MiB", withEntries({ declaring("big", 16'777'216) }) },
            { "declaredOver16MiB", withEntries({ declaring("big", 16'777'217) }) },
            { "declaredTotal64MiB", declaringTotal(67'108'864) },
            { "declaredTotalOver64MiB", declaringTotal(67'108'865) },
            { "parentComponent", withEntries({ { .name = "word/../x.xml" } }) },
            { "absoluteName", withEntries({ { .name = "/word/document.xml" } }) },
            { "backslash", withEntries({ { .name = "word\\document.xml" } }) },
            { "duplicate", withEntries({ { .name = "word/document.xml", .data = documentXml(kHello) } }) },
            { "dotsInsideName", withEntries({ { .name = "word/a..b.xml" } }) },
            { "emptyName", withEntries({ { .name = "" } }) },
            { "cp437Name",
                withEntries({ { .name = "m\x82"
                                        "dia.xml",
                    .utf8Name = false } }) },
            { "encryptedEntry", withEntries({ { .name = "x", .data = "abc", .encrypted = true } }) },
            { "bzip2Entry", withEntries({ { .name = "x", .data = "abc", .method = ZipMethod::Bzip2 } }) },
            { "crcMismatch", corruptedStoredText() },
            { "damagedDeflate", corruptedDeflateData() },
            { "notZip", std::string("PK\x03\x04 not really") },
            { "noContentTypes",
                zipArchive({ { .name = "word/document.xml", .data = documentXml(kHello) } }) },
            { "overrideCase", withContentTypes(contentTypes(mainOverride("/Word/document.xml"))) },
            { "defaultOnly",
                withContentTypes(contentTypes(
                    R"(<Default Extension="xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)")) },
            { "overrideAnywhere",
                withContentTypes("<a><b>" + mainOverride("/word/document.xml") + "</b></a>") },
            { "noMainPart", zipArchive({ { .name = "[Content_Types].xml", .data = contentTypes() } }) },
            { "noBody",
                withDocument(
                    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)") },
            { "strictNamespace",
                withDocument(
                    R"(<w:document xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main"><w:body>)"
                    R"(<w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:body></w:document>)") },
            { "bodyWithoutNamespace",
                withDocument("<document><body><p><r><t>Hi</t></r></p></body></document>") },
            { "notUtf8",
                withDocument(documentXml(paragraph("caf\xE9"
                                                   ""))) },
            { "notWellFormed", withDocument(documentXml("<w:p>")) },
            { "documentType", withDocument("<!DOCTYPE w:document>" + fromRootElement(documentXml(kHello))) },
            { "entityExpansion",
                withDocument(
                    R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;">]>)"
                    + fromRootElement(documentXml(paragraph("&b;")))) },
            { "undeclaredEntity", withDocument(documentXml(paragraph("&nbsp;"))) },
            { "documentTypeInContentTypes",
                withContentTypes("<!DOCTYPE Types>" + contentTypes().substr(contentTypes().find("<Types"))) },
            { "nodes600000", withNodes(600'000) },
            { "nodes600001", withNodes(600'001) },
            { "onlyEmptyParagraphs", docxPackage("<w:p/><w:p></w:p>") },
            { "onlySpace", docxPackage(paragraph(" ")) },
            { "partLargerThanDeclared", partLargerThanDeclared() },
            { "declaredEncodingIgnored",
                withDocument(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"
                    + fromRootElement(documentXml(paragraph("café")))) },
            { "wrappers 127", docxPackage(nested("<w:sdt>", "</w:sdt>", 127, kHello)) },
            { "wrappers 128", docxPackage(nested("<w:sdt>", "</w:sdt>", 128, kHello)) },
            { "wrappers 250", docxPackage(nested("<w:sdt>", "</w:sdt>", 250, kHello)) },
            { "wrappedInRun 252", wrappedInRun(252) },
            { "wrappedInRun 253", wrappedInRun(253) },
        });
}

TEST(DocxRegression, Envelope)
{
    expectStoredEnvelope("envelope at the input limit", packageOfSize(26'214'400));
    expectStoredEnvelope("envelope of a paragraph and a table",
        docxPackage(paragraph("Hello") + table("<w:tr>" + cell("c") + "</w:tr>")));
}

} // namespace
} // namespace oravel::test::docx
