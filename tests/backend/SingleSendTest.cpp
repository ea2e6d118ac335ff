// Qt's HTTP channel sends a request again when its connection closes before
// any byte of the reply; the backend's calls send theirs once.
#include "BackendFixture.h"

using namespace oravel;
using namespace oravel::test;

namespace {

class SingleSend : public BackendTest { };

std::optional<BackendFailure> failureOf(const auto &result)
{
    return result ? std::nullopt : std::optional<BackendFailure>(result.error());
}

// The backend resets the first connection of the call: one request, and the
// call ends with the connection's error, unchanged, as a transport error.
TEST_F(SingleSend, ACallWhoseConnectionIsResetIsSentOnce)
{
    const struct {
        const char *name;
        QByteArray path;
        std::function<std::optional<BackendFailure>(const BackendClient &)> call;
    } calls[] = {
        { "stream-tts", "/v1/stream-tts",
            [](const BackendClient &client) {
                return failureOf(
                    test::await(client.streamTTS(sentenceSlot(QStringLiteral("s1")), QStringLiteral("Text."),
                        AppConfig::defaultVoice(), false, QStringLiteral("key-1"), true)));
            } },
        { "interpret-stream", "/v1/interpret-stream",
            [](const BackendClient &client) {
                const auto onChunk = [](QList<BackendClient::InterpretedSlot>,
                                         QStringList) -> QCoro::Task<BackendResult<void>> {
                    co_return BackendResult<void> {};
                };
                return failureOf(test::await(client.interpretStream({ sentenceSlot(QStringLiteral("s1")) },
                    AppConfig::defaultVoice(), QStringLiteral("r:s1"), onChunk)));
            } },
        { "interpret", "/v1/interpret",
            [](const BackendClient &client) {
                const ImagePipeline::PreparedImage image { QByteArray("\xff\xd8\xff\xe0jpeg", 8),
                    QStringLiteral("image/jpeg"), 640, 480, {} };
                return failureOf(test::await(client.interpretImage(
                    image, std::nullopt, AppConfig::defaultVoice(), QStringLiteral("image-0"))));
            } },
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.path, Response::reset());
        const auto failure = c.call(makeClient());
        EXPECT_EQ(server.requests(c.path).size(), 1);
        EXPECT_EQ(failure, BackendFailure(TransportError { QNetworkReply::RemoteHostClosedError }));
    }
}

} // namespace
