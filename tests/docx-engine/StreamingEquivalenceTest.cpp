// The streaming converter against the envelopes its tree-building
// predecessor gave, recorded when it was replaced (stored-envelopes.txt):
// the stored documents and fuzzing seeds, bodies whose rules look ahead, and
// cut and damaged parts. Every case is rebuilt here as it was recorded.

#include "DocxTestPackage.h"
#include "StoredEnvelopes.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oravel::test::docx {
namespace {

std::string readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// Name and bytes of each stored package.
std::vector<std::pair<std::string, std::string>> storedDocuments() {
    std::vector<std::pair<std::string, std::string>> documents{
        {"letter.docx", readFile(QStringLiteral(ORAVEL_TEST_DATA "/import/letter.docx"))}};
    for (const char* seed : {"image.docx", "table.docx", "text.docx"})
        documents.emplace_back(seed, readFile(QStringLiteral(ORAVEL_TEST_DATA "/../fuzz/corpus/docx_convert/") +
                                              QLatin1String(seed)));
    return documents;
}

TEST(StreamingEquivalenceTest, StoredDocumentsAndFuzzingSeeds) {
    for (const auto& [name, bytes] : storedDocuments()) expectStoredEnvelope("document " + name, bytes);
}

// Each byte of a stored package flipped in turn: mostly refused packages,
// and whatever the package reader lets through.
TEST(StreamingEquivalenceTest, DamagedStoredDocuments) {
    for (const auto& [name, document] : storedDocuments()) {
        for (std::size_t at = 0; at < document.size(); ++at) {
            std::string bytes = document;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
            expectStoredEnvelope(name + " flipped at " + std::to_string(at), bytes);
        }
    }
}

// The other docx tests' conversions are checked by their input's digest:
// were packages built differently (another zlib), nothing would be.
TEST(StreamingEquivalenceTest, OtherTestsInputsAreRecognised) {
    EXPECT_TRUE(isStoredInput(docxPackage(paragraph("Hello"))));
}

const std::string kPicture = picture("rId1", R"( descr="A chart")");
const std::string kImageRelationship = relationship("rId1", "media/a.png");

std::string withPicture(std::string_view body) {
    return docxPackage(PackageParts{.body = std::string(body),
                                    .relationships = kImageRelationship,
                                    .extra = {{.name = "word/media/a.png", .data = "\x89PNG"}}});
}

std::string mainPartOnly(std::string_view document) {
    return zipArchive({{.name = "[Content_Types].xml", .data = contentTypes()},
                       {.name = "word/document.xml", .data = std::string(document)}});
}

// Bodies where a rule depends on what comes later, or on odd markup.
const std::vector<std::string> kBodies{
    paragraph("Hello"),
    R"(<w:p><w:r><w:t>before</w:t></w:r><w:pPr><w:pStyle w:val="Heading2"/><w:numPr/></w:pPr></w:p>)",
    R"(<w:p><w:pPr><w:outlineLvl w:val="0"/><w:outlineLvl w:val="3"/></w:pPr><w:r><w:t>T</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:t>hidden later</w:t><w:rPr><w:vanish/></w:rPr></w:r><w:r><w:t>shown</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:rPr><w:vanish w:val="off"/></w:rPr><w:t>off</w:t></w:r><w:r><w:rPr><w:vanish w:val="0"/></w:rPr><w:t>zero</w:t></w:r></w:p>)",
    R"(<mc:AlternateContent><mc:Fallback>)" + paragraph("fallback") + R"(</mc:Fallback><mc:Choice>)" +
        paragraph("choice") + "</mc:Choice></mc:AlternateContent>",
    R"(<mc:AlternateContent><mc:Fallback>)" + paragraph("only fallback") + "</mc:Fallback></mc:AlternateContent>",
    "<w:sdt><w:sdtContent><mc:Choice>" + paragraph("first") + "</mc:Choice><mc:Choice>" + paragraph("second") +
        "</mc:Choice><x:Choice xmlns:x=\"urn:x\">" + paragraph("third") + "</x:Choice></w:sdtContent></w:sdt>",
    "<w:del>" + paragraph("deleted") + "</w:del><w:ins>" + paragraph("inserted") + "</w:ins><w:moveFrom>" +
        paragraph("moved") + "</w:moveFrom>",
    "<w:r>" + paragraph("in a run") + "<w:rPr><w:vanish/></w:rPr></w:r><w:r>" + paragraph("in a shown run") + "</w:r>",
    R"(<w:p><w:r><w:t>a<!-- c -->b</w:t><w:t><?pi x?>c</w:t><w:t>d<![CDATA[<e>]]>&amp;&#38;&lt;</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:t>x<w:t>inner</w:t>y</w:t><w:tab/><w:br/><w:cr/></w:r><w:pPr><w:tabs><w:tab/></w:tabs></w:pPr></w:p>)",
    R"(<w:p><w:r><w:t>A</w:t></w:r><w:r><w:drawing><wp:inline><a:graphic><a:blip r:embed="rId1"/></a:graphic><wp:docPr descr="after"/></wp:inline></w:drawing></w:r><w:r><w:t>B</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:drawing><wp:docPr descr="" title="t"/><a:blip r:embed="rId1"/></w:drawing></w:r></w:p>)",
    R"(<w:p><w:r><w:drawing><wp:docPr title="only title"/><a:blip r:embed="rId1"/><w:drawing><a:blip r:embed="rId1"/></w:drawing></w:drawing></w:r></w:p>)",
    R"(<w:p><w:r><w:t xml:space="preserve"> </w:t></w:r>)" + kPicture + R"(<w:r><w:t>B</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:t>outer</w:t><w:drawing><wps:txbx><w:txbxContent>)" + paragraph("boxed") +
        "<w:tbl><w:tr><w:tc>" + paragraph("box cell") + R"(</w:tc></w:tr></w:tbl></w:txbxContent></wps:txbx></w:drawing><w:t>after</w:t></w:r></w:p>)",
    "<w:tbl><w:tr><w:tc>" + paragraph("a") + paragraph("b") + "</w:tc><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" +
        paragraph("c") + "</w:tc></w:tr><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>"
        "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr><w:tc><w:p><w:r><w:t>d</w:t></w:r></w:p><w:tcPr><w:gridSpan w:val=\"+2\"/></w:tcPr></w:tc></w:tr></w:tbl>",
    "<w:tbl><w:tr><w:tc><w:del>" + paragraph("gone") + "</w:del>" + paragraph("kept") + "<w:tbl><w:tr><w:tc>" +
        paragraph("nested") + "</w:tc></w:tr></w:tbl></w:tc></w:tr><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc>" +
        paragraph("late header") + "</w:tc></w:tr><w:sdt><w:tr><w:tc>" + paragraph("wrapped row") +
        "</w:tc></w:tr></w:sdt></w:tbl>",
    "<w:tbl><w:tr><w:trPr><w:tblHeader w:val=\"false\"/></w:trPr><w:tc>" + paragraph("h") + "</w:tc></w:tr><w:tr><w:tc>" +
        kPicture + "</w:tc></w:tr></w:tbl>",
    R"(<w:p><w:r><w:t>)" + std::string(2500, 'x') + "</w:t></w:r></w:p><w:tbl><w:tr><w:tc>" + paragraph(std::string(1500, 'y')) +
        "</w:tc></w:tr><w:tr><w:tc>" + paragraph(std::string(1500, 'z')) + "</w:tc></w:tr><w:tr><w:tc>" +
        paragraph(std::string(2999, 'w')) + "</w:tc></w:tr></w:tbl>",
    R"(<w:drawing><wp:docPr descr="outside"/>)" + paragraph("p in drawing") + "</w:drawing>",
    R"(<w:p xmlns:w="urn:not-word"><w:r><w:t>other namespace</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:t>strict</w:t></w:r><s:r xmlns:s="http://purl.oclc.org/ooxml/wordprocessingml/main"><s:t>too</s:t></s:r></w:p>)",
    R"(<w:p><w:pPr><w:pStyle x:val="Heading1" xmlns:x="urn:x"/></w:pPr><w:r><w:t>any namespace val</w:t></w:r></w:p>)",
    R"(<w:p><w:r><w:drawing><wp:docPr descr="&amp;&lt;&quot;&#38;#38;"/><a:blip r:embed="rId1"/></w:drawing></w:r></w:p>)",
    "<w:customXml><w:smartTag>" + paragraph("wrapped") + "</w:smartTag></w:customXml>" + kPicture,
};

TEST(StreamingEquivalenceTest, BodiesThatLookAhead) {
    for (std::size_t i = 0; i < kBodies.size(); ++i) expectStoredEnvelope("body " + std::to_string(i), withPicture(kBodies[i]));
}

// The body not where it usually is, or hidden by what surrounds it.
TEST(StreamingEquivalenceTest, SurroundingsOfTheBody) {
    const std::string ns = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
                           R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
                           R"( xmlns:wp="urn:wp" xmlns:a="urn:a" xmlns:r="urn:r")";
    const std::string body = "<w:body>" + paragraph("text") + "</w:body>";
    const std::vector<std::string> documents{
        "<w:body" + ns + ">" + paragraph("root") + "</w:body>",
        "<w:document" + ns + "><w:x><w:y>" + body + "</w:y></w:x></w:document>",
        "<w:document" + ns + "><w:r>" + body + "</w:r></w:document>",
        "<w:document" + ns + "><w:r>" + body + "<w:rPr><w:vanish/></w:rPr></w:r></w:document>",
        "<w:document" + ns + "><w:r><w:rPr><w:vanish/></w:rPr>" + body + "</w:r></w:document>",
        "<w:document" + ns + "><mc:AlternateContent><mc:Fallback>" + body + "</mc:Fallback></mc:AlternateContent></w:document>",
        "<w:document" + ns + "><mc:AlternateContent><mc:Fallback>" + body +
            "</mc:Fallback><mc:Choice/></mc:AlternateContent></w:document>",
        "<w:document" + ns + "><mc:Choice/><mc:Choice>" + body + "</mc:Choice></w:document>",
        "<w:document" + ns + "><w:del>" + body + "</w:del><w:body>" + paragraph("second") + "</w:body></w:document>",
        "<w:document" + ns + "><w:p>" + body + "</w:p></w:document>",
        "<w:document" + ns + "><w:sectPr/></w:document>",
        "<w:document" + ns + R"(><w:drawing><wp:docPr descr="before"/><w:body><w:p><a:blip r:embed="rId1"/></w:p></w:body></w:drawing></w:document>)",
        "<w:document" + ns + R"(><w:drawing><w:body><w:p><a:blip r:embed="rId1"/></w:p><wp:docPr title="inside"/></w:body></w:drawing></w:document>)",
        "<w:document" + ns + R"(><w:drawing><w:x><w:body><w:p><a:blip r:embed="rId1"/></w:p></w:body></w:x><wp:docPr descr="after"/></w:drawing></w:document>)",
        "<w:document" + ns + R"(><w:drawing><w:body><w:p><a:blip r:embed="rId1"/></w:p></w:body></w:drawing></w:document>)",
        "<w:document" + ns + "><w:body/></w:document>",
    };
    for (std::size_t i = 0; i < documents.size(); ++i)
        expectStoredEnvelope("surroundings " + std::to_string(i),
                             zipArchive({{.name = "[Content_Types].xml", .data = contentTypes()},
                                         {.name = "word/document.xml", .data = documents[i]},
                                         {.name = "word/_rels/document.xml.rels", .data = relationshipsXml(kImageRelationship)},
                                         {.name = "word/media/a.png", .data = "\x89PNG"}}));
}

// A document with a bit of everything, cut short at every few bytes and
// with each tag's name damaged in turn.
TEST(StreamingEquivalenceTest, CutAndDamagedMainParts) {
    std::string body;
    for (const auto& piece : kBodies) body += piece;
    const std::string document = documentXml(body);
    for (std::size_t length = 0; length < document.size(); length += 7)
        expectStoredEnvelope("cut at " + std::to_string(length), mainPartOnly(document.substr(0, length)));
    for (std::size_t at = document.find('<'); at != std::string::npos; at = document.find('<', at + 1)) {
        std::string damaged = document;
        damaged[at + 1] = damaged[at + 1] == '/' ? 'x' : '/';
        expectStoredEnvelope("damaged tag at " + std::to_string(at), mainPartOnly(damaged));
    }
}

TEST(StreamingEquivalenceTest, LimitsOfTheParser) {
    std::string nested;
    for (int depth : {127, 128, 255, 300}) {
        nested.clear();
        for (int i = 0; i < depth; ++i) nested += "<w:sdt>";
        nested += paragraph("deep");
        for (int i = 0; i < depth; ++i) nested += "</w:sdt>";
        expectStoredEnvelope("depth " + std::to_string(depth), docxPackage(nested));
    }
    std::string manyNodes;
    for (int i = 0; i < 150'000; ++i) manyNodes += "<w:p/><!---->";
    expectStoredEnvelope("node limit", docxPackage(manyNodes + paragraph("end")));
    // A text node is measured from its second piece on; at the limit the
    // parser stops and keeps what it read.
    const std::string half(5'000'000, 'x');
    expectStoredEnvelope("text cap after a reference",
                         docxPackage("<w:p><w:r><w:t>" + half + "&#38;" + half + "</w:t></w:r></w:p>" + paragraph("lost")));
    expectStoredEnvelope("text cap in CDATA", docxPackage("<w:p><w:r><w:t>" + half + "<![CDATA[" + half + "y]]></w:t></w:r></w:p>"));
    expectStoredEnvelope("text of one piece over the cap",
                         docxPackage("<w:p><w:r><w:t>" + std::string(10'000'001, 'x') + "</w:t></w:r></w:p>"));
    expectStoredEnvelope("attribute over the cap",
                         docxPackage(R"(<w:p><w:r><w:t a=")" + std::string(10'000'001, 'a') + R"(">x</w:t></w:r></w:p>)"));
    expectStoredEnvelope("entity declared in a DOCTYPE",
                         mainPartOnly(R"(<!DOCTYPE d [<!ENTITY e "boom">]><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>&e;</w:t></w:r></w:p></w:body></w:document>)"));
    expectStoredEnvelope("undeclared entity",
                         mainPartOnly(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>&undeclared;</w:t></w:r></w:p></w:body></w:document>)"));
}

}  // namespace
}  // namespace oravel::test::docx
