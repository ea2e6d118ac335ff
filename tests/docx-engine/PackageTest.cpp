// Package loading: the ZIP entries, the parts read and the XML limits.

#include "DocxTestInputs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace oravel::test::docx;

namespace {

struct OutcomeCase {
    const char *name;
    std::string package;
    std::string expected;
};

class DocxPackageOutcome : public testing::TestWithParam<OutcomeCase> { };

TEST_P(DocxPackageOutcome, Converts)
{
    EXPECT_EQ(outcome(GetParam().package), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Packages, DocxPackageOutcome,
    testing::Values(OutcomeCase { "plain", docxPackage(kHello), "ok" },
        OutcomeCase { "entries4096", withEntryCount(4096), "ok" },
        OutcomeCase { "entries4097", withEntryCount(4097), "documentTooLarge" },
        OutcomeCase { "declared16MiB", withEntries({ declaring("big", 16'777'216) }), "ok" },
        OutcomeCase {
            "declaredOver16MiB", withEntries({ declaring("big", 16'777'217) }), "documentTooLarge" },
        OutcomeCase { "declaredTotal64MiB", declaringTotal(67'108'864), "ok" },
        OutcomeCase { "declaredTotalOver64MiB", declaringTotal(67'108'865), "documentTooLarge" },
        OutcomeCase { "parentComponent", withEntries({ { .name = "word/../x.xml" } }), "invalidDocument" },
        OutcomeCase { "absoluteName", withEntries({ { .name = "/word/document.xml" } }), "invalidDocument" },
        OutcomeCase { "backslash", withEntries({ { .name = "word\\document.xml" } }), "invalidDocument" },
        OutcomeCase { "duplicate",
            withEntries({ { .name = "word/document.xml", .data = documentXml(kHello) } }),
            "invalidDocument" },
        OutcomeCase { "dotsInsideName", withEntries({ { .name = "word/a..b.xml" } }), "ok" },
        OutcomeCase { "emptyName", withEntries({ { .name = "" } }), "ok" },
        OutcomeCase { "cp437Name",
            withEntries({ { .name = "m\x82"
                                    "dia.xml",
                .utf8Name = false } }),
            "ok" },
        OutcomeCase { "encryptedEntry", withEntries({ { .name = "x", .data = "abc", .encrypted = true } }),
            "invalidDocument" },
        OutcomeCase { "bzip2Entry",
            withEntries({ { .name = "x", .data = "abc", .method = ZipMethod::Bzip2 } }), "invalidDocument" },
        OutcomeCase { "crcMismatch", corruptedStoredText(), "invalidDocument" },
        OutcomeCase { "damagedDeflate", corruptedDeflateData(), "invalidDocument" },
        OutcomeCase { "notZip", std::string("PK\x03\x04 not really"), "invalidDocument" },
        OutcomeCase { "noContentTypes",
            zipArchive({ { .name = "word/document.xml", .data = documentXml(kHello) } }), "invalidDocument" },
        OutcomeCase { "overrideCase", withContentTypes(contentTypes(mainOverride("/Word/document.xml"))),
            "invalidDocument" },
        OutcomeCase { "defaultOnly",
            withContentTypes(contentTypes(
                R"(<Default Extension="xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)")),
            "invalidDocument" },
        OutcomeCase { "overrideAnywhere",
            withContentTypes("<a><b>" + mainOverride("/word/document.xml") + "</b></a>"), "ok" },
        OutcomeCase { "noMainPart", zipArchive({ { .name = "[Content_Types].xml", .data = contentTypes() } }),
            "invalidDocument" },
        OutcomeCase { "noBody",
            withDocument(
                R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)"),
            "invalidDocument" },
        OutcomeCase { "strictNamespace",
            withDocument(R"(<w:document xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main"><w:body>)"
                         R"(<w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:body></w:document>)"),
            "ok" },
        OutcomeCase { "bodyWithoutNamespace",
            withDocument("<document><body><p><r><t>Hi</t></r></p></body></document>"), "invalidDocument" },
        OutcomeCase { "notUtf8",
            withDocument(documentXml(paragraph("caf\xE9"
                                               ""))),
            "invalidDocument" },
        OutcomeCase { "notWellFormed", withDocument(documentXml("<w:p>")), "invalidDocument" },
        OutcomeCase { "documentType",
            withDocument("<!DOCTYPE w:document>" + fromRootElement(documentXml(kHello))), "invalidDocument" },
        OutcomeCase { "entityExpansion",
            withDocument(
                R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;">]>)"
                + fromRootElement(documentXml(paragraph("&b;")))),
            "invalidDocument" },
        OutcomeCase { "undeclaredEntity", withDocument(documentXml(paragraph("&nbsp;"))), "invalidDocument" },
        OutcomeCase { "documentTypeInContentTypes",
            withContentTypes("<!DOCTYPE Types>" + contentTypes().substr(contentTypes().find("<Types"))),
            "invalidDocument" },
        OutcomeCase { "nodes600000", withNodes(600'000), "ok" },
        OutcomeCase { "nodes600001", withNodes(600'001), "invalidDocument" },
        OutcomeCase { "onlySpace", docxPackage(paragraph(" ")), "ok" },
        OutcomeCase { "onlyEmptyParagraphs", docxPackage("<w:p/><w:p></w:p>"), "emptyDocument" }),
    [](const testing::TestParamInfo<OutcomeCase> &info) { return std::string(info.param.name); });

TEST(DocxPackage, PartLargerThanDeclaredIsRefusedOnceReadPastTheCap)
{
    EXPECT_EQ(outcome(partLargerThanDeclared()), "documentTooLarge");
}

TEST(DocxPackage, DeclaredEncodingIsIgnoredForUtf8Bytes)
{
    const std::string xml
        = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" + fromRootElement(documentXml(paragraph("café")));
    const QJsonObject document = envelopeOf(withDocument(xml)).value(QLatin1String("document")).toObject();
    EXPECT_EQ(document.value(QLatin1String("html")).toString(), QStringLiteral("<p>café</p>\n"));
    EXPECT_EQ(document.value(QLatin1String("textCharacters")).toInt(), 4);
}

TEST(DocxPackage, SpaceOnlyDocumentCountsOneCharacter)
{
    EXPECT_EQ(documentOf(paragraph(" ")).value(QLatin1String("textCharacters")).toInt(), 1);
}

TEST(DocxPackage, BodyWalkStopsAt128NestedWrappers)
{
    EXPECT_EQ(outcome(docxPackage(nested("<w:sdt>", "</w:sdt>", 127, kHello))), "ok");
    EXPECT_EQ(outcome(docxPackage(nested("<w:sdt>", "</w:sdt>", 128, kHello))), "documentTooLarge");
    // Deeper than the walk goes but within the parser's own nesting limit.
    EXPECT_EQ(outcome(docxPackage(nested("<w:sdt>", "</w:sdt>", 250, kHello))), "documentTooLarge");
}

TEST(DocxPackage, ParserRefusesNestingBeyond256Elements)
{
    EXPECT_EQ(outcome(wrappedInRun(252)), "ok");
    EXPECT_EQ(outcome(wrappedInRun(253)), "invalidDocument");
}

} // namespace
