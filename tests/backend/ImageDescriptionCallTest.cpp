/*
 * Checks how an image description request is built and how its reply becomes either text or an
 * error. The fixture queues a reply and then sends an image through interpretImage, so each call
 * uses up one scripted reply. Acronyms named in a reply go into the client's acronym memory, and
 * resetting that memory also cancels a call in progress. The last test needs no server and looks
 * only at how the image context is turned into JSON.
 */
#include "BackendFixture.h"

#include <QTimer>

using namespace oravel;
using namespace oravel::test;
using Kind = BackendError::Kind;

namespace {

// The bytes need not decode as an image, since the tests only compare them. Four raw bytes and the
// four letters make up the length of 8.
ImagePipeline::PreparedImage jpeg(ImagePipeline::Context context = {})
{
    return { QByteArray("\xff\xd8\xff\xe0jpeg", 8), QStringLiteral("image/jpeg"), 640, 480,
        std::move(context) };
}

class ImageDescriptionCall : public BackendTest {
protected:
    // The reply has to be queued before the call, because await does not return until the call has
    // ended.
    BackendResult<QString> describe(
        const BackendClient &client, const QByteArray &reply, ImagePipeline::PreparedImage image = jpeg())
    {
        server.enqueue("/v1/interpret", Response::json(200, reply));
        return test::await(
            client.interpretImage(image, std::nullopt, AppConfig::defaultVoice(), QStringLiteral("image-0")));
    }
};

TEST_F(ImageDescriptionCall, RepliesAreRead)
{
    // The expected result holds either the final text or the failure, so one table covers both
    // outcomes.
    struct Row {
        const char *name;
        QByteArray reply;
        std::expected<QString, BackendFailure> result;
    };
    // Valid JSON of the wrong shape is a badResponse, while text that does not parse is a
    // JsonReadError. Trimming comes before the check for emptiness: " \n\t " shrinks to nothing
    // and is refused, but "  A red bicycle.\n " keeps its sentence.
    const Row rows[] = {
        { "Trimmed", R"({"altText":"  A red bicycle.\n "})", QStringLiteral("A red bicycle.") },
        { "OnlyWhitespace", R"({"altText":" \n\t "})", std::unexpected(BackendError::of(Kind::badResponse)) },
        { "Number", R"({"altText":42})", std::unexpected(BackendError::of(Kind::badResponse)) },
        { "Missing", R"({"other":"x"})", std::unexpected(BackendError::of(Kind::badResponse)) },
        { "TopLevelArray", R"(["A red bicycle."])", std::unexpected(BackendError::of(Kind::badResponse)) },
        { "NotJson", "A red bicycle.", std::unexpected(JsonReadError { QJsonParseError::IllegalValue }) },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto result = describe(makeClient(), row.reply);
        // Has to stop the test on a mismatch, because the branches below read the value or the
        // error of both results.
        ASSERT_EQ(result.has_value(), row.result.has_value());
        if (result) {
            EXPECT_EQ(*result, *row.result);
        } else if (std::holds_alternative<JsonReadError>(row.result.error())) {
            // Only the type is compared, so the exact parse error code is left open.
            EXPECT_TRUE(std::holds_alternative<JsonReadError>(result.error()));
        } else {
            EXPECT_EQ(result.error(), row.result.error());
        }
    }
}

TEST_F(ImageDescriptionCall, SendsOneImageSlotWithItsContext)
{
    BackendClient client = makeClient();
    // The sentence before the image is an empty string here, not an absent value. It must be left
    // out of the request just the same.
    ImagePipeline::Context context { QStringLiteral("Bicycles"), QString(), QStringLiteral("It was fast.") };
    ASSERT_TRUE(describe(client, R"({"altText":"A bicycle."})", jpeg(context)));
    ASSERT_TRUE(
        describe(client, R"({"altText":"A bicycle."})", jpeg({ std::nullopt, QString(), std::nullopt })));
    const auto requests = server.requests("/v1/interpret");
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject body = requests[0].json();
    // Comparing the whole array also catches an extra slot or field. The id is the one that
    // describe() hands to interpretImage.
    EXPECT_EQ(body.value(QStringLiteral("slots")),
        QJsonValue(QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("image-0") },
            { QStringLiteral("kind"), QStringLiteral("image_alt") },
            { QStringLiteral("text"), QStringLiteral("Uncaptioned image skipped.") } } }));
    const QJsonObject image = body.value(QStringLiteral("image")).toObject();
    // Decoding first compares the image bytes themselves, which include values outside ASCII.
    EXPECT_EQ(
        QByteArray::fromBase64(image.value(QStringLiteral("base64")).toString().toLatin1()), jpeg().data);
    EXPECT_EQ(image.value(QStringLiteral("mimeType")), QJsonValue(QStringLiteral("image/jpeg")));
    EXPECT_EQ(image.value(QStringLiteral("context")),
        QJsonValue(QJsonObject { { QStringLiteral("heading"), QStringLiteral("Bicycles") },
            { QStringLiteral("sentenceAfter"), QStringLiteral("It was fast.") } }));
    EXPECT_EQ(body.value(QStringLiteral("allowImageFallback")), QJsonValue(true));
    // With nothing to say about the surroundings the key is missing altogether, not sent as an
    // empty object.
    EXPECT_FALSE(
        requests[1].json().value(QStringLiteral("image")).toObject().contains(QStringLiteral("context")));
}

TEST_F(ImageDescriptionCall, AcronymsAreRecordedEvenWhenTheDescriptionIsUnusable)
{
    BackendClient client = makeClient();
    // The empty altText makes the call fail, but the acronym list of the same reply must still be
    // kept.
    auto result = describe(client, R"({"newlyExpanded":["NASA"],"altText":""})");
    ASSERT_FALSE(result);
    EXPECT_EQ(client.acronymMemory().expanded(), QStringList { QStringLiteral("NASA") });
}

TEST_F(ImageDescriptionCall, ResetBeforeTheResponseCheckCancels)
{
    BackendClient client = makeClient();
    Response slow = Response::json(200, QByteArray(R"({"newlyExpanded":["NASA"],"altText":"A bicycle."})"));
    // The head is held back for 80 ms, so the reset at 20 ms comes while the call is still waiting
    // for its response.
    slow.headDelay = std::chrono::milliseconds(80);
    server.enqueue("/v1/interpret", slow);
    QTimer::singleShot(std::chrono::milliseconds(20), qApp, [&client] { client.acronymMemory().reset({}); });
    auto result = test::await(
        client.interpretImage(jpeg(), std::nullopt, AppConfig::defaultVoice(), QStringLiteral("image-0")));
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
    // The reply names NASA, but it belongs to the time before the reset and must not fill the
    // cleared memory.
    EXPECT_TRUE(client.acronymMemory().expanded().isEmpty());
}

// An absent part and an empty one are treated alike: of the three parts in the second check only
// "Before." gets a key.
TEST(ImagePipelineContext, DictionaryHoldsOnlyNonEmptyParts)
{
    EXPECT_TRUE(ImagePipeline::Context {}.dictionary().isEmpty());
    EXPECT_EQ((ImagePipeline::Context { QString(), QStringLiteral("Before."), std::nullopt }.dictionary()),
        (QJsonObject { { QStringLiteral("sentenceBefore"), QStringLiteral("Before.") } }));
}

} // namespace
