// Pictures: data URIs, alternative text, and the pictures that are skipped.

#include "DocxTestInputs.h"

#include <gtest/gtest.h>
#include <string>

using namespace oravel::test::docx;

namespace {

QJsonObject documentWithImage(std::string_view body, std::string_view target = "media/image1.png",
    std::string_view part = "word/media/image1.png", std::string data = "PNG")
{
    return envelopeOf(withImage(body, target, part, std::move(data)))
        .value(QLatin1String("document"))
        .toObject();
}

QString html(const QJsonObject &document)
{
    return document.value(QLatin1String("html")).toString();
}
QJsonArray warnings(const QJsonObject &document)
{
    return document.value(QLatin1String("warnings")).toArray();
}
QJsonArray blocks(const QJsonObject &document)
{
    return document.value(QLatin1String("blocks")).toArray();
}

TEST(DocxImage, InlinesThePartAsDataUri)
{
    const QJsonObject document
        = documentWithImage(inParagraph(picture("rId1")), "media/image1.PNG", "word/media/image1.PNG");
    EXPECT_EQ(html(document), QStringLiteral("<p><img src=\"data:image/png;base64,UE5H\"></p>\n"));
    EXPECT_EQ(document.value(QLatin1String("embeddedImageCount")).toInt(), 1);
    EXPECT_TRUE(blocks(document).at(0).toObject().value(QLatin1String("alt")).isNull());
}

struct TargetCase {
    const char *name;
    const char *target;
    const char *part;
};

class DocxImageTarget : public testing::TestWithParam<TargetCase> { };

TEST_P(DocxImageTarget, ResolvesThePartPath)
{
    const QJsonObject document
        = documentWithImage(inParagraph(picture("rId1")), GetParam().target, GetParam().part);
    EXPECT_EQ(document.value(QLatin1String("embeddedImageCount")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, DocxImageTarget,
    testing::Values(TargetCase { "relative", "media/a.png", "word/media/a.png" },
        TargetCase { "absolute", "/word/media/a.png", "word/media/a.png" },
        TargetCase { "absoluteOutsideWord", "/media/a.png", "word//media/a.png" }),
    [](const testing::TestParamInfo<TargetCase> &info) { return std::string(info.param.name); });

struct MimeCase {
    const char *extension;
    const char *mime;
};

class DocxImageKind : public testing::TestWithParam<MimeCase> { };

TEST_P(DocxImageKind, MapsTheExtension)
{
    const std::string path = std::string("media/a.") + GetParam().extension;
    const QJsonObject document = documentWithImage(inParagraph(picture("rId1")), path, "word/" + path);
    EXPECT_TRUE(
        html(document).contains(QStringLiteral("data:%1;base64,").arg(QLatin1String(GetParam().mime))));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DocxImageKind,
    testing::Values(MimeCase { "png", "image/png" }, MimeCase { "jpg", "image/jpeg" },
        MimeCase { "JPEG", "image/jpeg" }, MimeCase { "gif", "image/gif" }, MimeCase { "tif", "image/tiff" },
        MimeCase { "tiff", "image/tiff" }, MimeCase { "bmp", "image/bmp" },
        MimeCase { "webp", "image/webp" }),
    [](const testing::TestParamInfo<MimeCase> &info) { return std::string(info.param.extension); });

TEST(DocxImage, Base64Padding)
{
    EXPECT_TRUE(html(documentWithImage(inParagraph(picture("rId1")), "a.gif", "word/a.gif", "GIF"))
                    .contains(QStringLiteral("base64,R0lG\"")));
    EXPECT_TRUE(html(documentWithImage(inParagraph(picture("rId1")), "a.gif", "word/a.gif", "GIF8"))
                    .contains(QStringLiteral("base64,R0lGOA==\"")));
    EXPECT_TRUE(html(documentWithImage(inParagraph(picture("rId1")), "a.gif", "word/a.gif", "GIF89"))
                    .contains(QStringLiteral("base64,R0lGODk=\"")));
}

struct AltCase {
    const char *name;
    const char *docPr;
    const char *altAttribute; // as written in the HTML
    const char *alt; // in the block; null for none
};

class DocxImageAlt : public testing::TestWithParam<AltCase> { };

TEST_P(DocxImageAlt, ChoosesTheAlternativeText)
{
    const QJsonObject document = documentWithImage(inParagraph(picture("rId1", GetParam().docPr)));
    EXPECT_EQ(html(document),
        QStringLiteral("<p><img src=\"data:image/png;base64,UE5H\"%1></p>\n")
            .arg(QString::fromUtf8(GetParam().altAttribute)));
    const QJsonValue alt = blocks(document).at(0).toObject().value(QLatin1String("alt"));
    if (GetParam().alt)
        EXPECT_EQ(alt.toString(), QString::fromUtf8(GetParam().alt));
    else
        EXPECT_TRUE(alt.isNull());
}

INSTANTIATE_TEST_SUITE_P(Alternatives, DocxImageAlt,
    testing::Values(AltCase { "none", "", "", nullptr },
        AltCase { "description", R"( descr="A cat")", R"( alt="A cat")", "A cat" },
        AltCase { "titleOnly", R"( title="Title")", R"( alt="Title")", "Title" },
        AltCase { "emptyDescriptionWinsOverTitle", R"( descr="" title="Title")", "", nullptr },
        AltCase {
            "escaped", R"( descr="&quot;x&quot; &amp; y")", R"( alt="&quot;x&quot; &amp; y")", "\"x\" & y" }),
    [](const testing::TestParamInfo<AltCase> &info) { return std::string(info.param.name); });

TEST(DocxImage, PictureOutsideDrawingHasNoAlternativeText)
{
    const QJsonObject document = documentWithImage(
        inParagraph(R"(<w:r><w:pict><wp:docPr descr="x"/><a:blip r:embed="rId1"/></w:pict></w:r>)"));
    EXPECT_EQ(document.value(QLatin1String("embeddedImageCount")).toInt(), 1);
    EXPECT_TRUE(blocks(document).at(0).toObject().value(QLatin1String("alt")).isNull());
}

struct SkipCase {
    const char *name;
    std::string body;
    std::string relationships;
    const char *warning;
};

class DocxImageSkipped : public testing::TestWithParam<SkipCase> { };

TEST_P(DocxImageSkipped, WarnsAndGoesOn)
{
    const QJsonObject envelope = envelopeOf(withSkippedImage(GetParam().body, GetParam().relationships));
    const QJsonObject document = envelope.value(QLatin1String("document")).toObject();
    EXPECT_EQ(warnings(document), QJsonArray({ QString::fromUtf8(GetParam().warning) }));
    EXPECT_EQ(document.value(QLatin1String("embeddedImageCount")).toInt(), 0);
}

const std::string kThreePictures = inParagraph(picture("rId1") + picture("rId1") + picture("rId1"));

INSTANTIATE_TEST_SUITE_P(Skipped, DocxImageSkipped,
    testing::Values(
        SkipCase { "linked", inParagraph(R"(<w:r><w:drawing><a:blip r:link="rId1"/></w:drawing></w:r>)"),
            relationship("rId1", "media/a.png"), "externalImagesSkipped" },
        SkipCase { "noRelationshipsPart", inParagraph(picture("rId1")), "", "unavailableImagesSkipped" },
        SkipCase { "unknownId", inParagraph(picture("rId2")), relationship("rId1", "media/a.png"),
            "unavailableImagesSkipped" },
        SkipCase { "external", inParagraph(picture("rId1")),
            relationship("rId1", "https://example.invalid/a.png", kImageType, R"( TargetMode="External")"),
            "unavailableImagesSkipped" },
        SkipCase { "notAnImageRelationship", inParagraph(picture("rId1")),
            relationship("rId1", "media/a.png",
                "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"),
            "unavailableImagesSkipped" },
        SkipCase { "unsupportedKind", kThreePictures, relationship("rId1", "media/a.svg"),
            "unsupportedImagesSkipped" },
        SkipCase { "noExtension", inParagraph(picture("rId1")), relationship("rId1", "media/image"),
            "unsupportedImagesSkipped" },
        SkipCase { "parentTarget", inParagraph(picture("rId1")), relationship("rId1", "../media/a.png"),
            "unavailableImagesSkipped" },
        SkipCase { "colonTarget", inParagraph(picture("rId1")), relationship("rId1", "c:/a.png"),
            "unavailableImagesSkipped" },
        SkipCase { "hiddenRunHasNoPicture",
            R"(<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:drawing><a:blip r:embed="rId9"/></w:drawing></w:r>)"
            "<w:r><w:drawing><a:blip/></w:drawing></w:r></w:p>",
            "", "externalImagesSkipped" }),
    [](const testing::TestParamInfo<SkipCase> &info) { return std::string(info.param.name); });

TEST(DocxImage, UnsafeTargetWarnsOnceAndExternalIsSilent)
{
    const QJsonObject document
        = envelopeOf(withImagePart(paragraph("text"), "media/a.png", "word/media/a.png", "PNG",
                         relationship("rId2", "../x.png") + relationship("rId3", "..\\y.png")
                             + relationship("rId4", "../z.png", kImageType, R"( TargetMode="External")")))
              .value(QLatin1String("document"))
              .toObject();
    EXPECT_EQ(warnings(document), QJsonArray({ QStringLiteral("unavailableImagesSkipped") }));
}

TEST(DocxImage, MissingPartEndsTheConversion)
{
    const QJsonObject envelope
        = envelopeOf(withImage(inParagraph(picture("rId1")), "media/missing.png", "word/media/a.png"));
    EXPECT_EQ(envelope.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toString(),
        QStringLiteral("invalidDocument"));
}

TEST(DocxImage, OnlySkippedPicturesMakeAnEmptyDocument)
{
    EXPECT_EQ(outcome(docxPackage(inParagraph(picture("rId1")))), "emptyDocument");
}

TEST(DocxImage, TextAroundAPictureBecomesTwoBlocks)
{
    const std::string body
        = inParagraph("<w:r><w:t>A</w:t></w:r>" + picture("rId1") + "<w:r><w:t>B</w:t></w:r>");
    const QJsonObject document = documentWithImage(body);
    EXPECT_EQ(html(document), QStringLiteral("<p>A<img src=\"data:image/png;base64,UE5H\">B</p>\n"));
    const QJsonArray list = blocks(document);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).toObject().value(QLatin1String("text")).toString(), QStringLiteral("A"));
    EXPECT_EQ(list.at(1).toObject().value(QLatin1String("kind")).toString(), QStringLiteral("image"));
    EXPECT_EQ(list.at(2).toObject().value(QLatin1String("text")).toString(), QStringLiteral("B"));

    const QJsonObject skipped = documentWithImage(body, "media/a.svg", "word/media/a.svg");
    EXPECT_EQ(html(skipped), QStringLiteral("<p>AB</p>\n"));
    EXPECT_EQ(blocks(skipped).size(), 2);
}

TEST(DocxImage, LeadingSpaceIsCarriedPastThePicture)
{
    const QJsonObject document = documentWithImage(inParagraph(
        R"(<w:r><w:t xml:space="preserve"> </w:t></w:r>)" + picture("rId1") + "<w:r><w:t>B</w:t></w:r>"));
    const QJsonArray list = blocks(document);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toObject().value(QLatin1String("kind")).toString(), QStringLiteral("image"));
    EXPECT_EQ(list.at(1).toObject().value(QLatin1String("text")).toString(), QStringLiteral(" B"));
}

TEST(DocxImage, PicturesBeyondTheHtmlLimitAreRefused)
{
    // Two pictures of 14 MiB fit (18.7 MiB of Base64 each); a third does not.
    EXPECT_EQ(outcome(withLargePictures(inParagraph(picture("rId1") + picture("rId2")))), "ok");
    EXPECT_EQ(outcome(withLargePictures(inParagraph(picture("rId1") + picture("rId2") + picture("rId3")))),
        "documentTooLarge");
}

} // namespace
