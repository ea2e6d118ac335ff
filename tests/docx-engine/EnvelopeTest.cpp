// The C interface and the envelope, byte for byte.

#include "DocxTestInputs.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace oravel::test::docx;

namespace {

constexpr std::string_view kTooLargeEnvelope
    = R"({"engineVersion":"0.2.0","error":{"code":"documentTooLarge","message":"That Word document is too large or )"
      R"(complex. Try a smaller document or export it as PDF."},"ok":false,"schemaVersion":1})";
constexpr std::string_view kInvalidEnvelope
    = R"({"engineVersion":"0.2.0","error":{"code":"invalidDocument","message":"Couldn't read that Word document. )"
      R"(Try saving a new .docx copy in Word."},"ok":false,"schemaVersion":1})";

TEST(DocxEnvelope, OversizedCountIsRefusedWithoutReadingTheBytes)
{
    // A null pointer with a huge count would crash if anything were read.
    const char *json = docx_convert(nullptr, 26'214'401);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(std::string_view(json), kTooLargeEnvelope);
    docx_free_string(json);
}

TEST(DocxEnvelope, InputOfExactlyTheLimitIsConverted)
{
    constexpr std::size_t kLimit = 26'214'400;
    const std::string package = packageOfSize(kLimit);
    ASSERT_EQ(package.size(), kLimit);
    EXPECT_NE(convert(package).find("\"ok\":true"), std::string::npos);
}

TEST(DocxEnvelope, EmptyInputIsAnInvalidDocument)
{
    const char *json = docx_convert(nullptr, 0);
    EXPECT_EQ(std::string_view(json), kInvalidEnvelope);
    docx_free_string(json);
    const std::uint8_t byte = 0;
    json = docx_convert(&byte, 0);
    EXPECT_EQ(std::string_view(json), kInvalidEnvelope);
    docx_free_string(json);
}

TEST(DocxEnvelope, FreeStringIgnoresNull)
{
    docx_free_string(nullptr);
}

TEST(DocxEnvelope, InputBuffers)
{
    EXPECT_EQ(docx_alloc_input(0), nullptr);
    EXPECT_EQ(docx_alloc_input(26'214'401), nullptr);
    std::uint8_t *one = docx_alloc_input(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 0);
    docx_free_input(one, 1);
    docx_free_input(nullptr, 1);
    std::uint8_t *full = docx_alloc_input(26'214'400);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full[26'214'399], 0);
    docx_free_input(full, 26'214'400);
}

struct GoldenCase {
    const char *name;
    PackageParts parts;
    std::string_view envelope;
};

class DocxGolden : public testing::TestWithParam<GoldenCase> { };

TEST_P(DocxGolden, EnvelopeIsWrittenByteForByte)
{
    EXPECT_EQ(convert(docxPackage(GetParam().parts)), GetParam().envelope);
}

const std::string kGif = "GIF"; // three bytes are enough for the converter

INSTANTIATE_TEST_SUITE_P(Documents, DocxGolden,
    testing::Values(
        GoldenCase { "hello", { .body = paragraph("Hello") },
            R"({"document":{"blocks":[{"kind":"paragraph","text":"Hello"}],"embeddedImageCount":0,)"
            R"("html":"<p>Hello</p>\n","tableCount":0,"tableParts":[],"tableRowCounts":[],)"
            R"("textCharacters":5,"warnings":[]},"engineVersion":"0.2.0","ok":true,"schemaVersion":1})" },
        GoldenCase { "escapes",
            { .body = R"(<w:p><w:r><w:t>Say "a\b" &amp; é</w:t><w:br/><w:t>/&#127;&#13;</w:t></w:r></w:p>)"
                      R"(<w:p/>)" },
            R"({"document":{"blocks":[{"kind":"paragraph","text":"Say \"a\\b\" & é\n/)"
            "\x7f"
            R"(\r"}],"embeddedImageCount":0,)"
            R"("html":"<p>Say &quot;a\\b&quot; &amp; é<br>/)"
            "\x7f"
            R"(\r</p>\n<p></p>\n","tableCount":0,"tableParts":[],"tableRowCounts":[],)"
            R"("textCharacters":17,"warnings":[]},"engineVersion":"0.2.0","ok":true,"schemaVersion":1})" },
        GoldenCase { "headingListTableImage",
            { .body
                = R"(<w:p><w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>)"
                  R"(<w:p><w:pPr><w:numPr/></w:pPr><w:r><w:t>One</w:t></w:r></w:p>)"
                  R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
                  "<w:p>"
                    + picture("rId1") + "</w:p>",
                .relationships = relationship("rId1", "media/image1.gif"),
                .extra = { { .name = "word/media/image1.gif", .data = kGif } } },
            R"({"document":{"blocks":[{"kind":"heading","level":1,"text":"Title"},)"
            R"({"kind":"listItem","text":"One"},{"headers":["Column 1"],"kind":"table","rows":[["a\tb"]]},)"
            R"({"alt":null,"kind":"image"}],"embeddedImageCount":1,)"
            R"("html":"<h1>Title</h1>\n<p>• One</p>\n<table><tr><th>Column 1</th></tr>\n)"
            R"(<tr><td>a\tb</td></tr>\n</table>\n<p><img src=\"data:image/gif;base64,R0lG\"></p>\n",)"
            R"("tableCount":1,"tableParts":[{"caption":null,"headers":["Column 1"],"partCount":1,"partIndex":1,)"
            R"("rowEnd":1,"rowStart":1,"rows":[["a\tb"]],"sourceBlockIndex":2,"sourceDataRowCount":1,)"
            R"("sourceTableIndex":0}],"tableRowCounts":[1],"textCharacters":11,"warnings":[]},)"
            R"("engineVersion":"0.2.0","ok":true,"schemaVersion":1})" },
        GoldenCase { "emptyDocument", { .body = "<w:p/><w:p><w:r><w:t></w:t></w:r></w:p>" },
            R"({"engineVersion":"0.2.0","error":{"code":"emptyDocument","message":"There is no readable )"
            R"(text or supported image in that Word document."},"ok":false,"schemaVersion":1})" }),
    [](const testing::TestParamInfo<GoldenCase> &info) { return std::string(info.param.name); });

TEST(DocxEnvelope, ConversionsRunInParallel)
{
    const std::string package
        = docxPackage(paragraph("Hello") + "<w:tbl><w:tr><w:tc>" + paragraph("c") + "</w:tc></w:tr></w:tbl>");
    const std::string expected = convert(package);
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (auto &result : results)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                result = convert(package);
        });
    for (auto &thread : threads)
        thread.join();
    for (const auto &result : results)
        EXPECT_EQ(result, expected);
}

TEST(DocxEnvelope, LegacySignature)
{
    EXPECT_EQ(convert("\xD0\xCF\x11\xE0"),
        R"({"engineVersion":"0.2.0","error":{"code":"encryptedOrLegacyWord","message":"That is an older or )"
        R"(password-protected Word file. Save an unprotected .docx copy in Word and try again."},"ok":false,)"
        R"("schemaVersion":1})");
    EXPECT_EQ(convert("\xD0\xCF\x11"), kInvalidEnvelope);
}

} // namespace
