// Package loading: the ZIP entries, the parts read and the XML limits.

#include "DocxTestPackage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oravel::test::docx;

namespace {

const std::string kHello = paragraph("Hello");

std::vector<ZipEntry> baseEntries(std::string_view body = kHello) {
    return {{.name = "[Content_Types].xml", .data = contentTypes()},
            {.name = "word/document.xml", .data = documentXml(body)}};
}

std::string withEntries(std::vector<ZipEntry> extra) {
    auto entries = baseEntries();
    entries.insert(entries.end(), extra.begin(), extra.end());
    return zipArchive(entries);
}

std::string withEntryCount(std::size_t count) {
    std::vector<ZipEntry> extra;
    for (std::size_t i = baseEntries().size(); i < count; ++i)
        extra.push_back({.name = "media/f" + std::to_string(i), .method = ZipMethod::Stored});
    return withEntries(extra);
}

// An entry that is never read, claiming any size.
ZipEntry declaring(std::string name, std::uint32_t size) {
    return {.name = std::move(name), .method = ZipMethod::Stored, .declaredSize = size};
}

struct OutcomeCase {
    const char* name;
    std::string package;
    std::string expected;
};

class DocxPackageOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(DocxPackageOutcome, Converts) { EXPECT_EQ(outcome(GetParam().package), GetParam().expected); }

std::string corruptedStoredText() {
    auto entries = baseEntries();
    entries[1].method = ZipMethod::Stored;
    std::string archive = zipArchive(entries);
    archive[archive.find("Hello")] = 'J';  // the CRC no longer matches
    return archive;
}

std::string corruptedDeflateData() {
    auto entries = baseEntries(paragraph(std::string(2000, 'a') + "Hello"));
    std::string archive = zipArchive(entries);
    const std::size_t data = archive.find("word/document.xml") + std::string_view("word/document.xml").size();
    for (std::size_t i = data + 4; i < data + 12; ++i) archive[i] = static_cast<char>(archive[i] ^ 0x5A);
    return archive;
}

std::string mainOverride(std::string_view partName) {
    return std::string(R"(<Override PartName=")") + std::string(partName) +
           R"(" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)";
}

std::string withContentTypes(std::string types) {
    auto entries = baseEntries();
    entries[0].data = std::move(types);
    return zipArchive(entries);
}

std::string withDocument(std::string xml) {
    auto entries = baseEntries();
    entries[1].data = std::move(xml);
    return zipArchive(entries);
}

// The real parts plus fillers that bring the declared sizes to `total`.
std::string declaringTotal(std::uint64_t total) {
    auto entries = baseEntries();
    std::uint64_t remaining = total - contentTypes().size() - documentXml(kHello).size();
    for (int i = 0; remaining > 0; ++i) {
        const std::uint64_t size = std::min<std::uint64_t>(remaining, 16'777'216);
        entries.push_back(declaring("filler" + std::to_string(i), static_cast<std::uint32_t>(size)));
        remaining -= size;
    }
    return zipArchive(entries);
}

// 600,000 nodes in all: document, body, p, r, t, its text, then empty elements.
std::string withNodes(std::size_t nodes) {
    std::string body = kHello;
    for (std::size_t i = 6; i < nodes; ++i) body += "<x/>";
    return withDocument(documentXml(body));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, DocxPackageOutcome,
    testing::Values(
        OutcomeCase{"plain", docxPackage(kHello), "ok"},
        OutcomeCase{"entries4096", withEntryCount(4096), "ok"},
        OutcomeCase{"entries4097", withEntryCount(4097), "documentTooLarge"},
        OutcomeCase{"declared16MiB", withEntries({declaring("big", 16'777'216)}), "ok"},
        OutcomeCase{"declaredOver16MiB", withEntries({declaring("big", 16'777'217)}), "documentTooLarge"},
        OutcomeCase{"declaredTotal64MiB", declaringTotal(67'108'864), "ok"},
        OutcomeCase{"declaredTotalOver64MiB", declaringTotal(67'108'865), "documentTooLarge"},
        OutcomeCase{"parentComponent", withEntries({{.name = "word/../x.xml"}}), "invalidDocument"},
        OutcomeCase{"absoluteName", withEntries({{.name = "/word/document.xml"}}), "invalidDocument"},
        OutcomeCase{"backslash", withEntries({{.name = "word\\document.xml"}}), "invalidDocument"},
        OutcomeCase{"duplicate", withEntries({{.name = "word/document.xml", .data = documentXml(kHello)}}),
                    "invalidDocument"},
        OutcomeCase{"dotsInsideName", withEntries({{.name = "word/a..b.xml"}}), "ok"},
        OutcomeCase{"emptyName", withEntries({{.name = ""}}), "ok"},
        OutcomeCase{"cp437Name", withEntries({{.name = "m\x82" "dia.xml", .utf8Name = false}}), "ok"},
        OutcomeCase{"encryptedEntry", withEntries({{.name = "x", .data = "abc", .encrypted = true}}),
                    "invalidDocument"},
        OutcomeCase{"bzip2Entry", withEntries({{.name = "x", .data = "abc", .method = ZipMethod::Bzip2}}),
                    "invalidDocument"},
        OutcomeCase{"crcMismatch", corruptedStoredText(), "invalidDocument"},
        OutcomeCase{"damagedDeflate", corruptedDeflateData(), "invalidDocument"},
        OutcomeCase{"notZip", std::string("PK\x03\x04 not really"), "invalidDocument"},
        OutcomeCase{"noContentTypes", zipArchive({{.name = "word/document.xml", .data = documentXml(kHello)}}),
                    "invalidDocument"},
        OutcomeCase{"overrideCase", withContentTypes(contentTypes(mainOverride("/Word/document.xml"))),
                    "invalidDocument"},
        OutcomeCase{"defaultOnly",
                    withContentTypes(contentTypes(
                        R"(<Default Extension="xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)")),
                    "invalidDocument"},
        OutcomeCase{"overrideAnywhere", withContentTypes("<a><b>" + mainOverride("/word/document.xml") + "</b></a>"),
                    "ok"},
        OutcomeCase{"noMainPart", zipArchive({{.name = "[Content_Types].xml", .data = contentTypes()}}),
                    "invalidDocument"},
        OutcomeCase{"noBody",
                    withDocument(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)"),
                    "invalidDocument"},
        OutcomeCase{"strictNamespace",
                    withDocument(R"(<w:document xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main"><w:body>)"
                                 R"(<w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:body></w:document>)"),
                    "ok"},
        OutcomeCase{"bodyWithoutNamespace", withDocument("<document><body><p><r><t>Hi</t></r></p></body></document>"),
                    "invalidDocument"},
        OutcomeCase{"notUtf8", withDocument(documentXml(paragraph("caf\xE9" ""))), "invalidDocument"},
        OutcomeCase{"notWellFormed", withDocument(documentXml("<w:p>")), "invalidDocument"},
        OutcomeCase{"documentType",
                    withDocument("<!DOCTYPE w:document>" + documentXml(kHello).substr(documentXml(kHello).find("<w:document"))),
                    "invalidDocument"},
        OutcomeCase{"entityExpansion",
                    withDocument(R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;">]>)" +
                                 documentXml(paragraph("&b;")).substr(documentXml(kHello).find("<w:document"))),
                    "invalidDocument"},
        OutcomeCase{"undeclaredEntity", withDocument(documentXml(paragraph("&nbsp;"))), "invalidDocument"},
        OutcomeCase{"documentTypeInContentTypes", withContentTypes("<!DOCTYPE Types>" + contentTypes().substr(contentTypes().find("<Types"))),
                    "invalidDocument"},
        OutcomeCase{"nodes600000", withNodes(600'000), "ok"},
        OutcomeCase{"nodes600001", withNodes(600'001), "invalidDocument"},
        OutcomeCase{"onlySpace", docxPackage(paragraph(" ")), "ok"},
        OutcomeCase{"onlyEmptyParagraphs", docxPackage("<w:p/><w:p></w:p>"), "emptyDocument"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(DocxPackage, PartLargerThanDeclaredIsRefusedOnceReadPastTheCap) {
    // The directory claims a tiny part; inflating it yields 16 MiB and more.
    auto entries = baseEntries();
    entries[1].data = documentXml(kHello) + std::string(16'777'217, ' ');
    entries[1].declaredSize = 100;
    EXPECT_EQ(outcome(zipArchive(entries)), "documentTooLarge");
}

TEST(DocxPackage, DeclaredEncodingIsIgnoredForUtf8Bytes) {
    const std::string xml = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" +
                            documentXml(paragraph("café")).substr(documentXml(kHello).find("<w:document"));
    const QJsonObject document = envelopeOf(withDocument(xml)).value(QLatin1String("document")).toObject();
    EXPECT_EQ(document.value(QLatin1String("html")).toString(), QStringLiteral("<p>café</p>\n"));
    EXPECT_EQ(document.value(QLatin1String("textCharacters")).toInt(), 4);
}

TEST(DocxPackage, SpaceOnlyDocumentCountsOneCharacter) {
    EXPECT_EQ(documentOf(paragraph(" ")).value(QLatin1String("textCharacters")).toInt(), 1);
}

std::string nested(std::string_view open, std::string_view close, int levels, std::string_view inner) {
    std::string xml;
    for (int i = 0; i < levels; ++i) xml += open;
    xml += inner;
    for (int i = 0; i < levels; ++i) xml += close;
    return xml;
}

TEST(DocxPackage, BodyWalkStopsAt128NestedWrappers) {
    EXPECT_EQ(outcome(docxPackage(nested("<w:sdt>", "</w:sdt>", 127, kHello))), "ok");
    EXPECT_EQ(outcome(docxPackage(nested("<w:sdt>", "</w:sdt>", 128, kHello))), "documentTooLarge");
    // Deeper than the walk goes but within the parser's own nesting limit.
    EXPECT_EQ(outcome(docxPackage(nested("<w:sdt>", "</w:sdt>", 250, kHello))), "documentTooLarge");
}

TEST(DocxPackage, ParserRefusesNestingBeyond256Elements) {
    // Nesting inside a run is not walked, so only the parser's limit applies:
    // document, body, p and r hold the wrappers, then t holds the text.
    const auto run = [](int wrappers) {
        return docxPackage("<w:p><w:r>" + nested("<x>", "</x>", wrappers, "<w:t>Hi</w:t>") + "</w:r></w:p>");
    };
    EXPECT_EQ(outcome(run(252)), "ok");
    EXPECT_EQ(outcome(run(253)), "invalidDocument");
}

}  // namespace
