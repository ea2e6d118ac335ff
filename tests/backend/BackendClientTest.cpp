/*
 * Drives a backend client against a scripted local server and checks what it sends, caches,
 * cancels and reports. A capability record has to admit the current consent before other calls go
 * out, so most tests count the requests for that record to tell a cached answer from a new fetch.
 * Queued replies are used before the default one, and time moves when a test changes the fixture's
 * clock value. Client copies share their cache, and consent must be set before a client is made,
 * because the client keeps the policy snapshot of that moment.
 */
#include "BackendFixture.h"
#include "backend/CloudProviderQueue.h"
#include "model/HexEncodedBytes.h"

#include <QTimer>

using namespace oravel;
using namespace oravel::test;
using namespace std::chrono_literals;
using Kind = BackendError::Kind;

namespace {

class BackendClientTest : public BackendTest { };

// Takes the clients by value, so the coroutine frame owns them while it is suspended.
QCoro::Task<std::pair<BackendResult<BackendClient::Admission>, BackendResult<BackendClient::Admission>>>
twoAtOnce(BackendClient first, BackendClient second)
{
    // A QCoro task starts running when it is called, so both fetches are under way before the
    // first co_await. Awaiting each call directly would run them one after the other.
    auto a = first.capabilities();
    auto b = second.capabilities();
    auto resultA = co_await std::move(a);
    auto resultB = co_await std::move(b);
    co_return std::pair { resultA, resultB };
}

TEST_F(BackendClientTest, IdentityAndQueueKeyFollowAddressTokenEpochAndConsent)
{
    BackendClient client = makeClient(QStringLiteral("tok"));
    const QString base = server.baseUrl().toString();
    // The identity holds the policy revision without braces and in upper case, so the expected
    // text is built the same way.
    const QString revision = client.cloudPolicySnapshot().revision.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(client.capabilityIdentity(), base + u"\ntok\n0\n" + revision);
    // The queue key stops after the token. Epoch and revision are left out, so clients with the
    // same address and token use the same key across a reset. Without a token the key still ends
    // in the line feed.
    EXPECT_EQ(client.providerQueueKey(), base + u"\ntok");
    client.acronymMemory().reset({});
    EXPECT_EQ(client.capabilityIdentity(), base + u"\ntok\n1\n" + revision);
    EXPECT_EQ(makeClient(std::nullopt).providerQueueKey(), base + u'\n');
}

TEST_F(BackendClientTest, CapabilityRequestCarriesTheTokenOnlyWhenSignedIn)
{
    ASSERT_TRUE(test::await(makeClient(QStringLiteral("tok")).capabilities()));
    ASSERT_TRUE(test::await(makeClient(std::nullopt).capabilities()));
    const auto requests = server.requests("/v1/capabilities");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QByteArray("GET"));
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_FALSE(requests[1].header("Authorization"));
}

TEST_F(BackendClientTest, UnselectedPolicyAsksForConsentWithoutARequest)
{
    acceptConsent(CloudProcessingPolicy::unselected);
    auto result = test::await(makeClient().capabilities());
    ASSERT_FALSE(result);
    // The missing choice is reported before anything reaches the network, hence the request count
    // of 0 below.
    EXPECT_EQ(result.error(), BackendFailure(BackendError::of(Kind::cloudProcessingChoiceRequired)));
    EXPECT_EQ(capabilityRequests(), 0);
}

TEST_F(BackendClientTest, OutdatedSnapshotIsACancellation)
{
    BackendClient client = makeClient();
    // The client was made under the ordinary consent of SetUp. Changing the policy moves the
    // revision, so its snapshot is no longer current and the call ends as a cancellation instead
    // of an error for the user.
    acceptConsent(CloudProcessingPolicy::strict);
    auto result = test::await(client.capabilities());
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
}

TEST_F(BackendClientTest, RefusedRecordsEndInCloudProcessingUnavailable)
{
    struct Row {
        const char *name;
        Response reply;
    };
    QJsonObject noProcessors = capabilityRecord();
    QJsonObject privacy = noProcessors.value(QStringLiteral("cloudPrivacy")).toObject();
    privacy.remove(QStringLiteral("processors"));
    // QJsonObject::value returns a copy, so the edited section has to be inserted again to take
    // effect.
    noProcessors.insert(QStringLiteral("cloudPrivacy"), privacy);
    QJsonObject unusable = capabilityRecord();
    QJsonObject stream = unusable.value(QStringLiteral("interpretationStream")).toObject();
    stream.insert(QStringLiteral("path"), QStringLiteral("/v1/interpret-stream/"));
    unusable.insert(QStringLiteral("interpretationStream"), stream);
    // The rows fail at different stages: a required member is missing, the record decodes but its
    // path has a trailing slash, and the body is not JSON. The caller gets the same error for the
    // three of them.
    const Row rows[] = {
        { "MissingProcessors", Response::json(200, noProcessors) },
        { "Unusable", Response::json(200, unusable) },
        { "NotJson", Response::json(200, QByteArray("<html>")) },
    };
    for (const Row &row : rows) {
        server.enqueue("/v1/capabilities", row.reply);
        auto result = test::await(makeClient().capabilities());
        ASSERT_FALSE(result) << row.name;
        EXPECT_EQ(result.error(), BackendFailure(BackendError::of(Kind::cloudProcessingUnavailable)))
            << row.name;
    }
}

TEST_F(BackendClientTest, CapabilityHttpFailureIsMapped)
{
    // This reply is used once. The second call below gets the default record and succeeds.
    server.enqueue("/v1/capabilities", Response::json(401, QByteArray("{}")));
    BackendClient client = makeClient();
    auto result = test::await(client.capabilities());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BackendFailure(BackendError::of(Kind::accountRequired)));
    // Nothing was cached: the next call asks again.
    ASSERT_TRUE(test::await(client.capabilities()));
    EXPECT_EQ(capabilityRequests(), 2);
}

TEST_F(BackendClientTest, ConcurrentCallersShareOneRequest)
{
    Response slow = Response::json(200, capabilityRecord());
    // The delay keeps the first request open while the second caller arrives, so the second has to
    // join it and cannot be served from a finished cache entry.
    slow.headDelay = 50ms;
    server.setDefault("/v1/capabilities", slow);
    BackendClient client = makeClient();
    BackendClient copy = client;
    auto [first, second] = test::await(twoAtOnce(client, copy));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(capabilityRequests(), 1);
    EXPECT_EQ(first->identity, client.capabilityIdentity());
    EXPECT_EQ(client.cloudCapabilities().cachedProviderWorkMustSerialize(client.capabilityIdentity()), true);
}

TEST_F(BackendClientTest, CancelledCallerLeavesTheSharedFetchRunning)
{
    Response slow = Response::json(200, capabilityRecord());
    // The cancel comes after 20 ms, well inside these 80 ms, so it meets a fetch that is still
    // waiting for its reply.
    slow.headDelay = 80ms;
    server.setDefault("/v1/capabilities", slow);
    BackendClient client = makeClient();
    CancellationSource first;
    auto both = [](BackendClient client, CancellationToken token) -> QCoro::Task<std::pair<bool, bool>> {
        // The caller to be cancelled goes first, so it is the one that starts the fetch. The
        // second caller joins that fetch and must still get its record after the first has left.
        auto cancelled = client.capabilities(token);
        auto other = client.capabilities();
        auto a = co_await std::move(cancelled);
        auto b = co_await std::move(other);
        co_return std::pair { !a && isCancellation(a.error()), b.has_value() };
    };
    QTimer::singleShot(20ms, qApp, [&first] { first.cancel(); });
    const auto [firstCancelled, secondAdmitted] = test::await(both(client, first.token()));
    EXPECT_TRUE(firstCancelled);
    EXPECT_TRUE(secondAdmitted);
    EXPECT_EQ(capabilityRequests(), 1);
}

TEST_F(BackendClientTest, CacheServesThirtySecondsThenFetchesAgain)
{
    BackendClient client = makeClient();
    ASSERT_TRUE(test::await(client.capabilities()));
    // An entry 29,999 ms old is still served. One more millisecond makes it exactly 30,000 ms old,
    // and then it is fetched again, so the limit itself no longer counts as fresh.
    now = now.addMSecs(29999);
    ASSERT_TRUE(test::await(client.capabilities()));
    EXPECT_EQ(capabilityRequests(), 1);
    now = now.addMSecs(1);
    ASSERT_TRUE(test::await(client.capabilities()));
    EXPECT_EQ(capabilityRequests(), 2);
}

TEST_F(BackendClientTest, CacheServesEveryCallWithinThirtySecondsWhole)
{
    // Serving from the cache must leave the cached record as it was.
    BackendClient client = makeClient();
    const auto first = test::await(client.capabilities());
    ASSERT_TRUE(first);
    for (int call = 0; call < 2; ++call) {
        // The cached record is 10 and then 20 seconds old, both below the limit. Two served calls
        // are needed, because damage done by the first would show in the second.
        now = now.addSecs(10);
        const auto served = test::await(client.capabilities());
        ASSERT_TRUE(served) << call;
        EXPECT_EQ(served->capability, first->capability) << call;
    }
    EXPECT_EQ(capabilityRequests(), 1);
    EXPECT_EQ(client.cloudCapabilities().cachedProviderWorkMustSerialize(client.capabilityIdentity()), true);
}

TEST_F(BackendClientTest, LapsedStrictAdmissionIsFetchedAgainWithinThirtySeconds)
{
    QJsonObject record = capabilityRecord(true, std::nullopt);
    QJsonObject privacy = record.value(QStringLiteral("cloudPrivacy")).toObject();
    // Qt::ISODate drops the milliseconds, so the record lapses between 9 and 10 seconds from now.
    // The step of 11 seconds below is past that in either case.
    privacy.insert(QStringLiteral("verifiedUntil"), now.addSecs(10).toString(Qt::ISODate));
    record.insert(QStringLiteral("cloudPrivacy"), privacy);
    server.setDefault("/v1/capabilities", Response::json(200, record));
    BackendClient client = makeClient();
    ASSERT_TRUE(test::await(client.capabilities()));
    now = now.addSecs(11);
    auto lapsed = test::await(client.capabilities());
    ASSERT_FALSE(lapsed);
    EXPECT_EQ(lapsed.error(), BackendFailure(BackendError::of(Kind::cloudProcessingUnavailable)));
    // The entry is just 11 seconds old, but its admission has lapsed, so it is not served. The new
    // reply carries the same lapsed date and is refused too, which gives two requests and an
    // error.
    EXPECT_EQ(capabilityRequests(), 2);
}

TEST_F(BackendClientTest, NewIdentityStartsTheCacheAfresh)
{
    BackendClient client = makeClient();
    ASSERT_TRUE(test::await(client.capabilities()));
    const QString before = client.capabilityIdentity();
    // The reset raises the epoch, which is part of the identity, so the cached record no longer
    // matches even though the clock has not moved.
    client.acronymMemory().reset({ QStringLiteral("GPU") });
    ASSERT_TRUE(test::await(client.capabilities()));
    EXPECT_EQ(capabilityRequests(), 2);
    // Asking with the former identity finds nothing, because the record now held belongs to the
    // new one.
    EXPECT_EQ(client.cloudCapabilities().cachedProviderWorkMustSerialize(before), std::nullopt);
}

TEST_F(BackendClientTest, ServerAddressChangeDuringTheFetchIsACancellation)
{
    ScriptedHttpServer other;
    // The second server has a usable record as well, so an unusable reply from it cannot be what
    // ends the call.
    other.setDefault("/v1/capabilities", Response::json(200, capabilityRecord()));
    Response slow = Response::json(200, capabilityRecord());
    slow.headDelay = 50ms;
    server.setDefault("/v1/capabilities", slow);
    BackendClient client = makeClient();
    // The address changes after 10 ms, while the reply of the first server is held back for 50 ms.
    QTimer::singleShot(10ms, qApp, [&other] { pointAt(other); });
    auto result = test::await(client.capabilities());
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
}

TEST_F(BackendClientTest, PostBuildsTheRequest)
{
    struct Row {
        CloudProcessingPolicy policy;
        bool requireZeroContentRetention;
    };
    for (const Row row :
        { Row { CloudProcessingPolicy::ordinary, false }, Row { CloudProcessingPolicy::strict, true } }) {
        // The consent comes before makeClient, since a client made earlier would hold an outdated
        // snapshot and its call would be cancelled.
        acceptConsent(row.policy);
        auto prepared
            = test::await(makeClient(QStringLiteral("tok")).post(QStringLiteral("v1/stream-tts"), {}));
        ASSERT_TRUE(prepared);
        EXPECT_EQ(prepared->request.url().path(), QStringLiteral("/v1/stream-tts"));
        EXPECT_EQ(prepared->request.rawHeader("Authorization"), QByteArray("Bearer tok"));
        EXPECT_EQ(prepared->request.header(QNetworkRequest::ContentTypeHeader).toByteArray(),
            QByteArray("application/json"));
        // The body passed in is empty, so the flag is added by post itself. It is written as false
        // under the ordinary policy, not left out.
        EXPECT_EQ(QJsonDocument::fromJson(prepared->body)
                      .object()
                      .value(QStringLiteral("requireZeroContentRetention")),
            QJsonValue(row.requireZeroContentRetention));
    }
}

TEST_F(BackendClientTest, PathIsAppendedToABaseWithAPath)
{
    QUrl base = server.baseUrl();
    base.setPath(QStringLiteral("/api"));
    SettingsStore::shared().setString(QLatin1StringView(AppConfig::backendBaseURLKey), base.toString());
    // The capability request goes below the base path too, so the record has to be served there
    // for post to be admitted.
    server.setDefault("/api/v1/capabilities", Response::json(200, capabilityRecord()));
    auto prepared = test::await(makeClient().post(QStringLiteral("v1/interpret"), {}));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->request.url().path(), QStringLiteral("/api/v1/interpret"));
}

TEST_F(BackendClientTest, AddressChangeBeforeSendingCancelsAndReleasesTheLease)
{
    server.setDefault("/v1/stream-tts", Response::json(200, QByteArray("{}")));
    BackendClient client = makeClient();
    const QString key = client.providerQueueKey();
    // Hold the slot so that the call waits between its request and sending.
    auto held = test::await(CloudProviderQueue::shared().acquire(key, true));
    ASSERT_TRUE(held && *held);
    // The call starts at once and gets as far as the queue, where it waits for the slot held
    // above.
    auto call = client.streamTTS(sentenceSlot(QStringLiteral("s1")), std::nullopt, AppConfig::defaultVoice(),
        false, std::nullopt, true);
    // The address changes before the slot is released. In the other order the waiting call could
    // go on with the address still unchanged.
    QTimer::singleShot(50ms, qApp, [&] {
        SettingsStore::shared().setString(
            QLatin1StringView(AppConfig::backendBaseURLKey), QStringLiteral("http://127.0.0.1:9"));
        CloudProviderQueue::shared().release(key, **held);
    });
    auto result = test::await(std::move(call));
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
    // The call did get the slot after the release, so an empty holder shows that it gave the slot
    // back when it was cancelled.
    EXPECT_FALSE(CloudProviderQueue::shared().holder(key));
    EXPECT_TRUE(server.requests("/v1/stream-tts").isEmpty());
}

TEST_F(BackendClientTest, HttpFailureOfACallDropsTheCachedCapability)
{
    server.enqueue("/v1/stream-tts", Response::json(500, QByteArray("{}")));
    BackendClient client = makeClient();
    auto result = test::await(client.streamTTS(sentenceSlot(QStringLiteral("s1")), std::nullopt,
        AppConfig::defaultVoice(), false, std::nullopt, true));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BackendFailure(BackendError::http(500, QStringLiteral("{}"))));
    ASSERT_TRUE(test::await(client.capabilities()));
    // The clock stands still, so the cached record would still be fresh. The second request is
    // there because the 500 reply dropped it.
    EXPECT_EQ(capabilityRequests(), 2);
}

TEST_F(BackendClientTest, IdempotencyKeyOfAFixedBody)
{
    // QJsonObject keeps its keys sorted, so the order written here does not affect the key. The
    // text has an accented letter, a slash and a line feed, which JSON writers may escape
    // differently.
    const QJsonObject body { { QStringLiteral("slots"),
                                 QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("s1") },
                                     { QStringLiteral("kind"), QStringLiteral("sentence") },
                                     { QStringLiteral("text"), QStringLiteral("Caf\u00e9 / world\n") } } } },
        { QStringLiteral("voice"), QStringLiteral("glimra") },
        { QStringLiteral("already_expanded"), QJsonArray { QStringLiteral("NASA") } },
        { QStringLiteral("priority"), true }, { QStringLiteral("allowInterpretationFallback"), true },
        { QStringLiteral("requireZeroContentRetention"), false } };
    // The fixed value pins the exact byte form of the body. Any change in how it is serialized
    // gives another key for the same request and fails here.
    EXPECT_EQ(BackendClient::interpretationIdempotencyKey(QStringLiteral("reading-1:s1"), body),
        QStringLiteral("interpret-v1:b32a2369f8573750d5b2449db70d2faf9ea07f71265969daea2b89e54573e0b3"));
    // Either input alone must change the key: first another voice under the same reading, then
    // another reading with the same body.
    QJsonObject changed = body;
    changed.insert(QStringLiteral("voice"), QStringLiteral("dorin"));
    EXPECT_NE(BackendClient::interpretationIdempotencyKey(QStringLiteral("reading-1:s1"), changed),
        BackendClient::interpretationIdempotencyKey(QStringLiteral("reading-1:s1"), body));
    EXPECT_NE(BackendClient::interpretationIdempotencyKey(QStringLiteral("reading-2:s1"), body),
        BackendClient::interpretationIdempotencyKey(QStringLiteral("reading-1:s1"), body));
}

TEST(HexEncodedBytes, TwoLowerCaseDigitsPerByte)
{
    // The length is given because the first byte is zero, and a plain C string would end there.
    EXPECT_EQ(hexEncodedBytes(QByteArray("\x00\x0f\xa0\xff", 4)),
        (QStringList {
            QStringLiteral("00"), QStringLiteral("0f"), QStringLiteral("a0"), QStringLiteral("ff") }));
}

} // namespace
