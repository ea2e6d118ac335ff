// The parser's copy of the main part is given back behind it as it reads
// (the pages read as zeros after that). A main part of megabytes whose
// start tags and texts run over many pages comes out whole: were any
// discarded byte read again, the part would not parse or a text would differ.

#include "DocxTestPackage.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace oravel::test::docx;

namespace {

// Text no two places of which are alike: `length` characters of numbered words.
std::string numberedText(char kind, int number, std::size_t length)
{
    std::string text;
    for (int word = 0; text.size() < length; ++word)
        text += kind + std::to_string(number) + "-" + std::to_string(word) + " ";
    text.resize(length);
    text.back() = '.';
    return text;
}

struct Expected {
    std::string kind;
    std::string text; // a paragraph's text or a picture's alternative text
};

TEST(DocxParserInput, DiscardedInputIsNeverReadAgain)
{
    // Pictures whose description, the start tag just after the previous one,
    // spans up to five times the 256 KiB the reader gives back at a time.
    std::string body;
    std::vector<Expected> expected;
    for (int i = 0; i < 12; ++i) {
        const std::string text = numberedText('t', i, 30'000 + 7'919 * static_cast<std::size_t>(i));
        const std::string alt
            = numberedText('a', i, (std::size_t { 1 } << 16) * (1 + i % 5) + static_cast<std::size_t>(i));
        body += paragraph(text) + "<w:p>" + picture("rId1", " descr=\"" + alt + "\"") + "</w:p>";
        expected.push_back({ "paragraph", text });
        expected.push_back({ "image", alt });
    }
    body += paragraph("end");
    expected.push_back({ "paragraph", "end" });
    ASSERT_GT(documentXml(body).size(), 10 * (std::size_t { 1 } << 18));

    const QJsonObject envelope = envelopeOf(docxPackage(PackageParts { .body = body,
        .relationships = relationship("rId1", "media/a.png"),
        .extra = { { .name = "word/media/a.png", .data = "PNG" } } }));
    ASSERT_TRUE(envelope.value(QLatin1String("ok")).toBool()) << envelope.value(QLatin1String("error"))
                                                                     .toObject()
                                                                     .value(QLatin1String("code"))
                                                                     .toString()
                                                                     .toStdString();
    const QJsonArray blocks
        = envelope.value(QLatin1String("document")).toObject().value(QLatin1String("blocks")).toArray();
    ASSERT_EQ(blocks.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonObject block = blocks.at(static_cast<qsizetype>(i)).toObject();
        const bool image = expected[i].kind == "image";
        const std::string text = block.value(QLatin1String(image ? "alt" : "text")).toString().toStdString();
        EXPECT_EQ(block.value(QLatin1String("kind")).toString().toStdString(), expected[i].kind)
            << "block " << i;
        // Not the texts themselves: they run to hundreds of kilobytes.
        EXPECT_TRUE(text == expected[i].text)
            << "block " << i << " differs from its " << expected[i].text.size() << " characters";
    }
}

} // namespace
