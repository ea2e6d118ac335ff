// The bridge to the converter: bounded reads, strict envelope decoding and
// exactly one release of every string the library returns.

#include "docx/WordDocumentEngine.h"

#include "docx-engine/DocxTestPackage.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace oravel;
using namespace oravel::WordDocumentEngine;

namespace {

// A converter that answers with a set text and counts what the bridge does.
struct FakeConverter {
    static inline std::string reply;
    static inline bool returnsNull = false;
    static inline int calls = 0;
    static inline int frees = 0;
    static inline std::size_t length = 0;
    static inline bool bytesWereNull = false;

    static const char *convert(const std::uint8_t *bytes, std::size_t count)
    {
        ++calls;
        length = count;
        bytesWereNull = bytes == nullptr;
        return returnsNull ? nullptr : strdup(reply.c_str());
    }
    static void freeString(const char *json)
    {
        ++frees;
        std::free(const_cast<char *>(json));
    }
    static Library library() { return { convert, freeString }; }
    static void reset(std::string text)
    {
        reply = std::move(text);
        returnsNull = false;
        calls = frees = 0;
        length = 0;
        bytesWereNull = false;
    }
};

const std::string kDocument = R"({"blocks":[],"embeddedImageCount":0,"html":"<p>x</p>\n","tableCount":0,)"
                              R"("tableRowCounts":[],"textCharacters":1,"warnings":[]})";

std::string envelope(std::string_view members)
{
    return "{" + std::string(members) + "}";
}

std::string okEnvelope(std::string_view document = kDocument)
{
    return envelope(
        R"("document":)" + std::string(document) + R"(,"engineVersion":"0.2.0","ok":true,"schemaVersion":1)");
}

std::string withDocumentMember(std::string_view replaced, std::string_view replacement)
{
    std::string document = kDocument;
    document.replace(document.find(replaced), replaced.size(), replacement);
    return okEnvelope(document);
}

QString describedMessage(const ImportResult<Document> &result)
{
    if (result)
        return QStringLiteral("<document>");
    const auto *described = std::get_if<DescribedError>(&result.error().error);
    return described ? described->description : QStringLiteral("<not described>");
}

bool isDecodingError(const ImportResult<Document> &result)
{
    return !result && std::holds_alternative<SystemError>(result.error().error);
}

enum class Expect { document, message, decodingError };

struct EnvelopeCase {
    const char *name;
    std::string reply;
    Expect expect;
    const char *message = "";
};

class WordDocumentEngineEnvelope : public testing::TestWithParam<EnvelopeCase> { };

TEST_P(WordDocumentEngineEnvelope, DecodesStrictlyAndReleasesOnce)
{
    FakeConverter::reset(GetParam().reply);
    const auto result = convertData(QByteArray("bytes"), FakeConverter::library());
    EXPECT_EQ(FakeConverter::calls, 1);
    EXPECT_EQ(FakeConverter::frees, 1);
    switch (GetParam().expect) {
    case Expect::document:
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->html, QStringLiteral("<p>x</p>\n"));
        break;
    case Expect::message:
        EXPECT_EQ(describedMessage(result), QString::fromUtf8(GetParam().message));
        break;
    case Expect::decodingError:
        EXPECT_TRUE(isDecodingError(result)) << describedMessage(result).toStdString();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Envelopes, WordDocumentEngineEnvelope,
    testing::Values(EnvelopeCase { "ok", okEnvelope(), Expect::document },
        EnvelopeCase { "unknownMembersIgnored",
            envelope(R"("document":{"blocks":[{"kind":"odd"}],"extra":[1],"embeddedImageCount":0,"html":)"
                     R"("<p>x</p>\n","tableCount":0,"tableRowCounts":[],"textCharacters":1,"warnings":[]},)"
                     R"("later":{"a":1},"ok":true,"schemaVersion":1)"),
            Expect::document },
        EnvelopeCase { "tablePartsNull",
            withDocumentMember(R"("tableCount":0,)", R"("tableCount":0,"tableParts":null,)"),
            Expect::document },
        EnvelopeCase { "integralDouble",
            withDocumentMember(R"("textCharacters":1)", R"("textCharacters":1.0)"), Expect::document },
        EnvelopeCase { "newerSchema",
            envelope(R"("document":)" + kDocument + R"(,"ok":true,"schemaVersion":2)"), Expect::message,
            "The Word importer needs an app update." },
        EnvelopeCase { "okWithoutDocument", envelope(R"("ok":true,"schemaVersion":1)"), Expect::message,
            "Couldn't read that Word document." },
        EnvelopeCase { "converterError",
            envelope(R"("error":{"code":"emptyDocument","message":"There is no readable text or supported )"
                     R"(image in that Word document."},"ok":false,"schemaVersion":1)"),
            Expect::message, "There is no readable text or supported image in that Word document." },
        EnvelopeCase { "failedWithoutError", envelope(R"("error":null,"ok":false,"schemaVersion":1)"),
            Expect::message, "Couldn't read that Word document." },
        EnvelopeCase {
            "missingWarnings", withDocumentMember(R"(,"warnings":[])", ""), Expect::decodingError },
        EnvelopeCase { "fractionalCount", withDocumentMember(R"("tableCount":0)", R"("tableCount":0.5)"),
            Expect::decodingError },
        EnvelopeCase { "boolAsNumber", withDocumentMember(R"("tableCount":0)", R"("tableCount":false)"),
            Expect::decodingError },
        EnvelopeCase { "numberAsBool", envelope(R"("ok":1,"schemaVersion":1)"), Expect::decodingError },
        EnvelopeCase { "schemaAsText",
            okEnvelope().replace(okEnvelope().find("\"schemaVersion\":1"), 17, "\"schemaVersion\":\"1\""),
            Expect::decodingError },
        EnvelopeCase { "partWithoutCaptionAndBadPart",
            withDocumentMember(R"("tableCount":0,)",
                R"("tableCount":0,"tableParts":[{"headers":[],"partCount":1,"partIndex":1,)"
                R"("rowEnd":0,"rowStart":0,"rows":[],"sourceBlockIndex":0,)"
                R"("sourceDataRowCount":0,"sourceTableIndex":0,"caption":5}],)"),
            Expect::decodingError },
        EnvelopeCase { "errorWithoutMessage",
            envelope(R"("error":{"code":"x"},"ok":false,"schemaVersion":1)"), Expect::decodingError },
        EnvelopeCase { "notJson", "not json", Expect::decodingError },
        EnvelopeCase {
            "notUtf8", okEnvelope().replace(okEnvelope().find("<p>x"), 4, "<p>\xff"), Expect::decodingError },
        EnvelopeCase { "notAnObject", "[1]", Expect::decodingError }),
    [](const testing::TestParamInfo<EnvelopeCase> &info) { return std::string(info.param.name); });

TEST(WordDocumentEngine, DecodesTablePartsAndCounts)
{
    FakeConverter::reset(withDocumentMember(R"("tableCount":0,)",
        R"("tableCount":1,"tableParts":[{"caption":"c","headers":["H"],"partCount":2,"partIndex":1,"rowEnd":1,)"
        R"("rowStart":1,"rows":[["a"]],"sourceBlockIndex":3,"sourceDataRowCount":2,"sourceTableIndex":0},)"
        R"({"headers":["H"],"partCount":2,"partIndex":2,"rowEnd":2,"rowStart":2,"rows":[["b"]],)"
        R"("sourceBlockIndex":3,"sourceDataRowCount":2,"sourceTableIndex":0}],)"));
    const auto result = convertData(QByteArray("bytes"), FakeConverter::library());
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->tableParts.has_value());
    ASSERT_EQ(result->tableParts->size(), 2);
    EXPECT_EQ(result->tableParts->at(0),
        (TablePart { 3, 0, 1, 2, 2, 1, 1, { QStringLiteral("H") }, { { QStringLiteral("a") } },
            QStringLiteral("c") }));
    EXPECT_EQ(result->tableParts->at(1).caption, std::nullopt);
    EXPECT_EQ(result->tableCount, 1);
}

TEST(WordDocumentEngine, NullResultIsUnreadableAndNeverReleased)
{
    FakeConverter::reset("");
    FakeConverter::returnsNull = true;
    EXPECT_EQ(describedMessage(convertData(QByteArray("bytes"), FakeConverter::library())),
        QStringLiteral("Couldn't read that Word document."));
    EXPECT_EQ(FakeConverter::frees, 0);
}

TEST(WordDocumentEngine, OversizedBytesNeverReachTheConverter)
{
    FakeConverter::reset(okEnvelope());
    const QByteArray bytes(importSizeLimit + 1, 'x');
    EXPECT_EQ(describedMessage(convertData(bytes, FakeConverter::library())),
        QStringLiteral("That Word document is larger than 25 MB."));
    EXPECT_EQ(FakeConverter::calls, 0);
}

class WordDocumentEngineFile : public testing::Test {
protected:
    QUrl fileOf(qint64 size)
    {
        const QString path = m_folder.filePath(QStringLiteral("doc.docx"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return QUrl::fromLocalFile(path);
    }

    QTemporaryDir m_folder;
};

TEST_F(WordDocumentEngineFile, FileOfExactlyTheLimitIsConverted)
{
    FakeConverter::reset(okEnvelope());
    EXPECT_TRUE(convertFile(fileOf(importSizeLimit), FakeConverter::library()).has_value());
    EXPECT_EQ(FakeConverter::length, std::size_t(importSizeLimit));
    EXPECT_EQ(FakeConverter::frees, 1);
}

TEST_F(WordDocumentEngineFile, LargerFilesAreRefusedWithTheLongMessage)
{
    for (const qint64 size : { importSizeLimit + 1, qint64(200) * 1024 * 1024 }) {
        FakeConverter::reset(okEnvelope());
        EXPECT_EQ(describedMessage(convertFile(fileOf(size), FakeConverter::library())),
            QStringLiteral(
                "That Word document is larger than 25 MB. Try a smaller document or export it as PDF."));
        EXPECT_EQ(FakeConverter::calls, 0);
    }
}

TEST_F(WordDocumentEngineFile, EmptyFileReachesTheConverterWithAPointer)
{
    FakeConverter::reset(okEnvelope());
    EXPECT_TRUE(convertFile(fileOf(0), FakeConverter::library()).has_value());
    EXPECT_EQ(FakeConverter::length, 0u);
    EXPECT_FALSE(FakeConverter::bytesWereNull);
}

TEST_F(WordDocumentEngineFile, MissingFileErrorIsPassedOnUnchanged)
{
    const auto result = convertFile(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("absent.docx"))));
    ASSERT_FALSE(result.has_value());
    const auto *system = std::get_if<SystemError>(&result.error().error);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->code, make_error_code(FileErrorCode::readNoSuchFile));
}

TEST(WordDocumentEngine, ConvertsThroughTheLibrary)
{
    using namespace oravel::test::docx;
    const std::string package
        = docxPackage(paragraph("Hello") + "<w:tbl><w:tr><w:tc>" + paragraph("c") + "</w:tc></w:tr></w:tbl>");
    const auto result = convertData(QByteArray::fromStdString(package));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->html,
        QStringLiteral("<p>Hello</p>\n<table><tr><th>Column 1</th></tr>\n<tr><td>c</td></tr>\n</table>\n"));
    ASSERT_TRUE(result->tableParts.has_value());
    EXPECT_EQ(result->tableParts->at(0).caption, std::nullopt);
    EXPECT_EQ(result->textCharacters, 6);
    EXPECT_EQ(result->tableRowCounts, QList<qint64> { 1 });

    EXPECT_EQ(describedMessage(convertData(QByteArray())),
        QStringLiteral("Couldn't read that Word document. Try saving a new .docx copy in Word."));
}

} // namespace
