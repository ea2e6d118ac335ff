#include "BackendFixture.h"
#include "backend/CloudProviderQueue.h"
#include "support/ReplyDestructionWatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

using namespace oravel;
using namespace oravel::test;
using namespace std::chrono_literals;
using Kind = BackendError::Kind;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ORAVEL_TEST_DATA "/backend/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray event(const QJsonObject &object)
{
    return jsonBytes(object) + '\n';
}

// A synthesis reply that carries `mp3` in chunks of 1000 bytes.
QByteArray synthesisReply(const QByteArray &mp3, const QStringList &newlyExpanded = {})
{
    QByteArray reply = event({ { QStringLiteral("type"), QStringLiteral("start") },
        { QStringLiteral("slotId"), QStringLiteral("s1") } });
    for (qsizetype i = 0; i < mp3.size(); i += 1000) {
        reply += event({ { QStringLiteral("type"), QStringLiteral("audio") },
            { QStringLiteral("data"), QString::fromLatin1(mp3.mid(i, 1000).toBase64()) },
            { QStringLiteral("newlyExpanded"),
                QJsonArray::fromStringList(i == 0 ? newlyExpanded : QStringList()) } });
    }
    reply += event({ { QStringLiteral("type"), QStringLiteral("sentence_end") },
        { QStringLiteral("durationSeconds"), 1.5 } });
    reply += event({ { QStringLiteral("type"), QStringLiteral("done") } });
    return reply;
}

class SpeechSynthesisCall : public BackendTest {
protected:
    BackendResult<BackendClient::SynthesisResult> synthesize(
        const BackendClient &client, CancellationToken token = {})
    {
        return test::await(
            client.streamTTS(sentenceSlot(QStringLiteral("s1")), QStringLiteral("Spoken form."),
                AppConfig::voice(u"selka"), false, QStringLiteral("key-1"), true, token));
    }
};

TEST_F(SpeechSynthesisCall, ReturnsTheJoinedAudioAndSendsTheBody)
{
    const QByteArray mp3 = fixture("hello.mp3");
    ASSERT_GT(mp3.size(), 1000);
    server.enqueue("/v1/stream-tts",
        Response::withBody(200, "text/plain", synthesisReply(mp3, { QStringLiteral("NASA") })));
    BackendClient client = makeClient(QStringLiteral("tok"));
    client.acronymMemory().reset({ QStringLiteral("GPU") });
    auto result = synthesize(client);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->audioData, mp3);
    EXPECT_EQ(result->durationSeconds, 1.5);
    EXPECT_EQ(
        client.acronymMemory().expanded(), (QStringList { QStringLiteral("GPU"), QStringLiteral("NASA") }));

    const auto requests = server.requests("/v1/stream-tts");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = requests[0].json();
    EXPECT_EQ(body.value(QStringLiteral("slots")),
        QJsonValue(QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("s1") },
            { QStringLiteral("kind"), QStringLiteral("sentence") },
            { QStringLiteral("text"), QStringLiteral("Spoken form.") } } }));
    EXPECT_EQ(body.value(QStringLiteral("voice")), QJsonValue(QStringLiteral("selka")));
    EXPECT_EQ(
        body.value(QStringLiteral("already_expanded")), QJsonValue(QJsonArray { QStringLiteral("GPU") }));
    EXPECT_EQ(body.value(QStringLiteral("idempotencyKey")), QJsonValue(QStringLiteral("key-1")));
    EXPECT_EQ(body.value(QStringLiteral("interpreter")), QJsonValue(false));
    EXPECT_EQ(body.value(QStringLiteral("allowVoiceFallback")), QJsonValue(true));
    EXPECT_EQ(body.value(QStringLiteral("allowInterpretationFallback")), QJsonValue(true));
    EXPECT_EQ(body.value(QStringLiteral("requireZeroContentRetention")), QJsonValue(false));
    EXPECT_FALSE(CloudProviderQueue::shared().holder(client.providerQueueKey()));
}

TEST_F(SpeechSynthesisCall, ReplyBeyondTheLimitIsABadResponse)
{
    const ReplyDestructionWatch watch;
    Response huge = Response::withBody(
        200, "application/x-ndjson", QByteArray(BackendClient::maximumReplyBytes + 1, '\n'));
    server.enqueue("/v1/stream-tts", huge);
    auto result = synthesize(makeClient());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BackendFailure(BackendError::of(Kind::badResponse)));
    expectRepliesEndedFromTheEventLoop(watch);
}

TEST_F(SpeechSynthesisCall, NoLeaseWhenProviderWorkNeedNotBeSerialized)
{
    server.setDefault("/v1/capabilities", Response::json(200, capabilityRecord(false)));
    server.enqueue(
        "/v1/stream-tts", Response::withBody(200, "text/plain", synthesisReply(fixture("second.mp3"))));
    BackendClient client = makeClient();
    // Another holder of the key does not hold this call back.
    auto held = test::await(CloudProviderQueue::shared().acquire(client.providerQueueKey(), true));
    ASSERT_TRUE(held && *held);
    EXPECT_TRUE(synthesize(client));
    CloudProviderQueue::shared().release(client.providerQueueKey(), **held);
}

TEST_F(SpeechSynthesisCall, ConsentChangeWhileWaitingForTheReplyIsACancellation)
{
    Response slow = Response::withBody(
        200, "text/plain", synthesisReply(fixture("hello.mp3"), { QStringLiteral("NASA") }));
    slow.headDelay = 100ms;
    server.enqueue("/v1/stream-tts", slow);
    BackendClient client = makeClient();
    QTimer::singleShot(30ms, qApp, [this] { acceptConsent(CloudProcessingPolicy::strict); });
    auto result = synthesize(client);
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
    EXPECT_TRUE(client.acronymMemory().expanded().isEmpty());
    EXPECT_FALSE(CloudProviderQueue::shared().holder(client.providerQueueKey()));
}

TEST_F(SpeechSynthesisCall, IdleTimeOutIsATransportError)
{
    const ReplyDestructionWatch watch;
    requestTimeout = 150ms;
    Response stalled = Response::withBody(
        200, "text/plain", event({ { QStringLiteral("type"), QStringLiteral("start") } }));
    stalled.end = Response::End::stall;
    server.enqueue("/v1/stream-tts", stalled);
    BackendClient client = makeClient();
    auto result = synthesize(client);
    ASSERT_FALSE(result);
    ASSERT_TRUE(std::holds_alternative<TransportError>(result.error()));
    EXPECT_TRUE(std::get<TransportError>(result.error()).timedOut());
    EXPECT_FALSE(CloudProviderQueue::shared().holder(client.providerQueueKey()));
    expectRepliesEndedFromTheEventLoop(watch);
}

TEST_F(SpeechSynthesisCall, CancellationAbortsTheRequest)
{
    const ReplyDestructionWatch watch;
    Response stalled = Response::withBody(
        200, "text/plain", event({ { QStringLiteral("type"), QStringLiteral("start") } }));
    stalled.end = Response::End::stall;
    server.enqueue("/v1/stream-tts", stalled);
    CancellationSource source;
    QTimer::singleShot(100ms, qApp, [&source] { source.cancel(); });
    BackendClient client = makeClient();
    auto result = synthesize(client, source.token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
    EXPECT_FALSE(CloudProviderQueue::shared().holder(client.providerQueueKey()));
    expectRepliesEndedFromTheEventLoop(watch);
}

TEST_F(SpeechSynthesisCall, CallsOfOneAccountQueueBehindEachOther)
{
    Response slow = Response::withBody(200, "text/plain", synthesisReply(fixture("hello.mp3")));
    slow.headDelay = 60ms;
    server.enqueue("/v1/stream-tts", slow);
    server.enqueue(
        "/v1/stream-tts", Response::withBody(200, "text/plain", synthesisReply(fixture("second.mp3"))));
    BackendClient client = makeClient();
    auto both = [](BackendClient client) -> QCoro::Task<bool> {
        const Voice voice = AppConfig::defaultVoice();
        auto first = client.streamTTS(
            sentenceSlot(QStringLiteral("s1")), std::nullopt, voice, false, std::nullopt, true);
        auto second = client.streamTTS(
            sentenceSlot(QStringLiteral("s1")), std::nullopt, voice, false, std::nullopt, true);
        const bool a = (co_await std::move(first)).has_value();
        const bool b = (co_await std::move(second)).has_value();
        co_return a &&b;
    };
    // The second request may leave only once the first reply is complete.
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    QObject::connect(&server, &ScriptedHttpServer::requestReceived, &server,
        [&](const ScriptedHttpServer::Request &request) {
            if (request.path == "/v1/stream-tts")
                arrivals.append(clock.elapsed());
        });
    EXPECT_TRUE(test::await(both(client)));
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_GE(arrivals[1] - arrivals[0], 60);
}

} // namespace
