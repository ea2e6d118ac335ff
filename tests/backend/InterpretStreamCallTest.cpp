/*
 * Plays scripted record streams to interpretStream and checks what reaches the chunk callback,
 * what the client remembers and which error ends the call. A complete stream has a start record
 * with the slot ids, one record per slot in order, and a closing record with the count and the
 * acronyms. The fixture collects every delivered chunk, and an optional hook lets a test change
 * state or fail between chunks. Calls may hold a slot of the shared provider queue, so several
 * tests also check that it is free again once the call has ended.
 */
#include "BackendFixture.h"
#include "StreamFrames.h"
#include "backend/CloudProviderQueue.h"

#include <QTimer>

using namespace oravel;
using namespace oravel::test;
using namespace std::chrono_literals;
using Kind = BackendError::Kind;

namespace {

const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");

// Slots from all chunks are joined into one list, while acronyms keep one entry per chunk, so
// acronyms[0] belongs to the first chunk alone.
struct Delivered {
    QList<BackendClient::InterpretedSlot> slots;
    QList<QStringList> acronyms;
};

class InterpretStreamCall : public BackendTest {
protected:
    // Runs one call to its end. The default slots match the streams that announce two ids, and
    // onEach stands for whatever the receiver does with a chunk.
    BackendResult<void> interpret(const BackendClient &client, Delivered &delivered,
        QList<PlaybackSlot> slots = { sentenceSlot(A), sentenceSlot(B) },
        std::function<BackendResult<void>()> onEach = {})
    {
        auto onChunk = [&delivered, onEach](QList<BackendClient::InterpretedSlot> chunk,
                           QStringList acronyms) -> QCoro::Task<BackendResult<void>> {
            // The chunk is recorded before the hook runs. A hook that fails or cancels the call
            // therefore still leaves its own chunk in the lists, which is why those tests expect
            // one slot and not zero.
            delivered.slots.append(chunk);
            delivered.acronyms.append(acronyms);
            co_return onEach ? onEach() : BackendResult<void> {};
        };
        return test::await(
            client.interpretStream(slots, AppConfig::defaultVoice(), QStringLiteral("reading:A"), onChunk));
    }

    // Encodes each object as one record. A gap spaces the records out, so that a test can act
    // while the stream is still under way.
    void enqueueStream(const QList<QJsonObject> &objects, std::chrono::milliseconds gap = {})
    {
        QList<QByteArray> records;
        for (const QJsonObject &object : objects)
            records.append(frames::encode(object));
        server.enqueue("/v1/interpret-stream", Response::ndjson(records, gap));
    }
};

TEST_F(InterpretStreamCall, DeliversEachSlotAndRecordsItsAcronyms)
{
    using namespace frames;
    // The closing record has to agree with what came before: two slots, and NASA as the one
    // acronym.
    enqueueStream({ start({ A, B }), slot(0, A, { QStringLiteral("NASA") }), slot(1, B),
        done(2, { QStringLiteral("NASA") }) });
    BackendClient client = makeClient();
    Delivered delivered;
    ASSERT_TRUE(interpret(client, delivered));
    ASSERT_EQ(delivered.slots.size(), 2);
    EXPECT_EQ(
        delivered.slots[0], (BackendClient::InterpretedSlot { A, QStringLiteral("Spoken text."), false }));
    EXPECT_EQ(delivered.slots[1].id, B);
    EXPECT_EQ(delivered.acronyms[0], QStringList { QStringLiteral("NASA") });
    EXPECT_EQ(client.acronymMemory().expanded(), QStringList { QStringLiteral("NASA") });
    // The slot of the provider queue must be given back after success too, or the next call with
    // this key would wait.
    EXPECT_FALSE(CloudProviderQueue::shared().holder(client.providerQueueKey()));

    const auto requests = server.requests("/v1/interpret-stream");
    ASSERT_EQ(requests.size(), 1);
    QJsonObject body = requests[0].json();
    // The idempotency key is computed from the body without the key itself, so it is taken out
    // before the value is worked out again from the reading id and the rest.
    const QString key = body.take(QStringLiteral("idempotencyKey")).toString();
    EXPECT_EQ(key, BackendClient::interpretationIdempotencyKey(QStringLiteral("reading:A"), body));
    EXPECT_EQ(body.value(QStringLiteral("priority")), QJsonValue(true));
    EXPECT_EQ(body.value(QStringLiteral("slots")).toArray().size(), 2);
}

TEST_F(InterpretStreamCall, StreamFailuresAreMapped)
{
    using namespace frames;
    // Pairs a scripted reply with the exact failure expected, whether it arises from the HTTP
    // status, the content type, the framing or the records.
    struct Row {
        const char *name;
        Response reply;
        BackendFailure failure;
    };
    auto stream = [](const QList<QJsonObject> &objects) {
        QList<QByteArray> records;
        for (const QJsonObject &object : objects)
            records.append(encode(object));
        return Response::ndjson(records);
    };
    // An error record in the stream is mapped by its code: the privacy code has a kind of its own,
    // and the other code here becomes a 502 with a fixed text. A plain HTTP error such as 503
    // keeps its body as the message. BrokenStream sends index 1 straight after the start, where
    // index 0 is due. In BadUtf8, c3 opens a two-byte character but 28 cannot continue it.
    // OversizedRecord is one byte over the limit and has no line end.
    const Row rows[] = {
        { "PrivacyUnverified",
            stream({ start({ A, B }), error(QStringLiteral("content_privacy_unverified")) }),
            BackendError::of(Kind::cloudProcessingUnavailable) },
        { "OtherErrorCode",
            stream({ start({ A, B }), slot(0, A), error(QStringLiteral("interpretation_failed")) }),
            BackendError::http(502, QStringLiteral("Enhance stopped before the stream completed.")) },
        { "NotImplementedEmptyBody", Response::withBody(501, "application/json", {}),
            BackendError::of(Kind::voiceUnavailable) },
        { "ServerErrorBody", Response::json(503, QByteArray(R"({"error":"busy"})")),
            BackendError::http(503, QStringLiteral(R"({"error":"busy"})")) },
        { "WrongContentType", Response::json(200, QByteArray("{}")), BackendError::of(Kind::badResponse) },
        { "BrokenStream", stream({ start({ A, B }), slot(1, B) }), BackendError::of(Kind::badResponse) },
        { "BadUtf8", Response::withBody(200, "application/x-ndjson", "\xc3\x28\n"),
            NDJSONFrames::FramingError::invalidUTF8 },
        { "OversizedRecord",
            Response::withBody(
                200, "application/x-ndjson", QByteArray(NDJSONFrames::maximumRecordBytes + 1, 'x')),
            NDJSONFrames::FramingError::recordTooLarge },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.enqueue("/v1/interpret-stream", row.reply);
        // A new client for each row keeps the capabilities and acronyms of one row out of the
        // next.
        BackendClient client = makeClient();
        Delivered delivered;
        auto result = interpret(client, delivered);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), row.failure);
        // Each way of failing has to give the slot back, not just a normal end.
        EXPECT_FALSE(CloudProviderQueue::shared().holder(client.providerQueueKey()));
    }
}

TEST_F(InterpretStreamCall, PrivacyErrorFetchesCapabilitiesAgain)
{
    using namespace frames;
    enqueueStream({ start({ A, B }), error(QStringLiteral("content_privacy_unverified")) });
    BackendClient client = makeClient();
    Delivered delivered;
    EXPECT_FALSE(interpret(client, delivered));
    ASSERT_TRUE(test::await(client.capabilities()));
    // The first request belongs to the failed call. The privacy error makes the client drop that
    // answer, so asking again reaches the server, whereas a kept answer would leave the count at
    // 1.
    EXPECT_EQ(capabilityRequests(), 2);
}

TEST_F(InterpretStreamCall, RepeatedSlotIdsAreSentAndRefusedAsBadResponse)
{
    using namespace frames;
    // The records agree with the request in ids, order and count, so the repeated id is the only
    // reason to refuse them.
    enqueueStream({ start({ A, A }), slot(0, A), slot(1, A), done(2) });
    Delivered delivered;
    auto result = interpret(makeClient(), delivered, { sentenceSlot(A), sentenceSlot(A) });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BackendFailure(BackendError::of(Kind::badResponse)));
    // The request did go out: the repeat is refused when the stream is read, not before sending.
    EXPECT_EQ(server.requests("/v1/interpret-stream").size(), 1);
}

TEST_F(InterpretStreamCall, AcronymResetMidStreamCancelsBeforeTheNextChunk)
{
    using namespace frames;
    const QStringList ids { A, B, QStringLiteral("C") };
    // Three slots and a gap of 30 ms leave more of the stream to come after the first callback has
    // reset the memory.
    enqueueStream({ start(ids), slot(0, A), slot(1, B, { QStringLiteral("GPU") }),
                      slot(2, QStringLiteral("C")), done(3, { QStringLiteral("GPU") }) },
        30ms);
    BackendClient client = makeClient();
    Delivered delivered;
    auto result = interpret(client, delivered,
        { sentenceSlot(A), sentenceSlot(B), sentenceSlot(QStringLiteral("C")) }, [&client] {
            // Clears the memory from inside the callback. The callback itself reports success, so
            // the cancellation can only stem from the reset.
            client.acronymMemory().reset({});
            return BackendResult<void> {};
        });
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
    EXPECT_EQ(delivered.slots.size(), 1);
    // GPU arrives with the second slot, which belongs to the cancelled call, so it must not enter
    // the cleared memory.
    EXPECT_TRUE(client.acronymMemory().expanded().isEmpty());
}

TEST_F(InterpretStreamCall, ConsentChangeMidStreamCancels)
{
    using namespace frames;
    const QStringList ids { A, B, QStringLiteral("C") };
    enqueueStream({ start(ids), slot(0, A), slot(1, B), slot(2, QStringLiteral("C")), done(3) }, 40ms);
    BackendClient client = makeClient();
    Delivered delivered;
    auto result = interpret(
        client, delivered, { sentenceSlot(A), sentenceSlot(B), sentenceSlot(QStringLiteral("C")) }, [this] {
            // Accepts consent under the strict policy while the stream is running. The call began
            // under the earlier consent, so it must not hand over any further chunk.
            acceptConsent(CloudProcessingPolicy::strict);
            return BackendResult<void> {};
        });
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
    EXPECT_EQ(delivered.slots.size(), 1);
}

TEST_F(InterpretStreamCall, CallbackFailureEndsTheCall)
{
    using namespace frames;
    const QStringList ids { A, B, QStringLiteral("C") };
    enqueueStream({ start(ids), slot(0, A), slot(1, B), slot(2, QStringLiteral("C")), done(3) });
    BackendClient client = makeClient();
    Delivered delivered;
    // Nothing in this stream leads to such an error, so finding it in the result proves that the
    // callback's failure is passed on unchanged.
    const BackendFailure stop = BackendError::of(Kind::synthesisUnavailable);
    auto result = interpret(client, delivered,
        { sentenceSlot(A), sentenceSlot(B), sentenceSlot(QStringLiteral("C")) },
        [&stop] { return BackendResult<void>(std::unexpected(stop)); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), stop);
    // The stream itself is complete and valid, but the remaining slots must not be delivered once
    // the callback has failed.
    EXPECT_EQ(delivered.slots.size(), 1);
    EXPECT_FALSE(CloudProviderQueue::shared().holder(client.providerQueueKey()));
}

TEST_F(InterpretStreamCall, StalledStreamTimesOut)
{
    using namespace frames;
    // Set before the client is made, and kept short so that the stall ends the test quickly.
    requestTimeout = 150ms;
    // Without serialised provider work the first slot streams at once.
    server.setDefault("/v1/capabilities", Response::json(200, capabilityRecord(false)));
    // The start and one slot arrive, then the connection stays open in silence, so only the
    // timeout can end the call.
    Response stalled = Response::ndjson({ encode(start({ A, B })), encode(slot(0, A)) });
    stalled.end = Response::End::stall;
    server.enqueue("/v1/interpret-stream", stalled);
    BackendClient client = makeClient();
    Delivered delivered;
    auto result = interpret(client, delivered);
    ASSERT_FALSE(result);
    ASSERT_TRUE(std::holds_alternative<TransportError>(result.error()));
    EXPECT_TRUE(std::get<TransportError>(result.error()).timedOut());
    // The slot that came before the stall was already delivered, and the later timeout does not
    // take it back.
    EXPECT_EQ(delivered.slots.size(), 1);
}

TEST_F(InterpretStreamCall, CutOffStreamIsATransportError)
{
    using namespace frames;
    // A body shorter than its Content-Length. (Qt 6.4 does not always flag a
    // chunked body cut short; the reader then refuses it as incomplete.)
    Response cut = Response::ndjson({ encode(start({ A, B })), encode(slot(0, A)) });
    cut.chunked = false;
    // Both records are whole, so the error has to come from the body ending early and not from a
    // damaged record.
    cut.end = Response::End::cutOff;
    server.enqueue("/v1/interpret-stream", cut);
    Delivered delivered;
    auto result = interpret(makeClient(), delivered);
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<TransportError>(result.error()));
}

} // namespace
