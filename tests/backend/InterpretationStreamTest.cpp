#include "backend/InterpretationStream.h"

#include "ScriptedBody.h"
#include "StreamFrames.h"
#include "support/Async.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::test;
using Failure = InterpretationStream::Failure;

namespace {

const QStringList AB { QStringLiteral("A"), QStringLiteral("B") };

HttpResponseHead ndjsonHead(int status = 200, QByteArray contentType = "application/x-ndjson")
{
    HttpResponseHead head;
    head.statusCode = status;
    if (!contentType.isEmpty())
        head.headers.append({ "Content-Type", contentType });
    return head;
}

struct Outcome {
    std::optional<BackendFailure> failure;
    // Each delivered slot id with the number of body pieces served by then.
    QList<std::pair<QString, qsizetype>> delivered;
    bool bodyFinishedAtDelivery = false;
};

Outcome readBody(ScriptedBody &body, const QStringList &ids, const QStringList &known = {},
    bool drain = false, std::optional<HttpResponseHead> head = ndjsonHead(), CancellationToken token = {})
{
    Outcome outcome;
    auto onChunk = [&](InterpretationStream::Chunk chunk) -> QCoro::Task<BackendResult<void>> {
        outcome.delivered.append({ chunk.slot.id, body.served() });
        outcome.bodyFinishedAtDelivery = body.finished();
        co_return BackendResult<void> {};
    };
    auto result
        = test::await(InterpretationStream::read(std::move(head), body, ids, known, drain, onChunk, token));
    if (!result)
        outcome.failure = result.error();
    return outcome;
}

Outcome readFrames(
    const QList<QJsonObject> &objects, const QStringList &ids = AB, const QStringList &known = {})
{
    ScriptedBody body(frames::lines(objects));
    return readBody(body, ids, known);
}

struct StreamCase {
    const char *name;
    QList<QJsonObject> frames;
    std::optional<Failure> failure; // none: the read succeeds
    QStringList known = {};
};

class InterpretationStreamTable : public testing::TestWithParam<StreamCase> { };

TEST_P(InterpretationStreamTable, AppliesTheStateMachine)
{
    const StreamCase &row = GetParam();
    const Outcome outcome = readFrames(row.frames, AB, row.known);
    if (row.failure) {
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(*outcome.failure, BackendFailure(*row.failure));
        EXPECT_TRUE(outcome.delivered.isEmpty() || outcome.delivered.size() == 1);
    } else {
        EXPECT_FALSE(outcome.failure.has_value());
        ASSERT_EQ(outcome.delivered.size(), 2);
    }
}

using namespace frames;
const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");
const Failure invalid = Failure::invalidStream();

QJsonObject slotWithProcessor(int index, const QString &id, const QJsonValue &processorValue)
{
    return with(slot(index, id), QStringLiteral("textInterpretation"), processorValue);
}

INSTANTIATE_TEST_SUITE_P(Frames, InterpretationStreamTable,
    testing::Values(StreamCase { "Minimal", { start(AB), slot(0, A), slot(1, B), done(2) }, {} },
        StreamCase { "SecondStart", { start(AB), start(AB), slot(0, A), slot(1, B), done(2) }, invalid },
        StreamCase { "SlotBeforeStart", { slot(0, A), start(AB), slot(1, B), done(2) }, invalid },
        StreamCase { "StartVersionTwo",
            { with(start(AB), QStringLiteral("version"), 2), slot(0, A), slot(1, B), done(2) }, invalid },
        StreamCase { "StartWithoutVersion",
            { with(start(AB), QStringLiteral("version"), {}), slot(0, A), slot(1, B), done(2) }, invalid },
        StreamCase { "StartIdsInOtherOrder", { start({ B, A }), slot(0, A), slot(1, B), done(2) }, invalid },
        StreamCase { "IndexSkipsOne", { start(AB), slot(0, A), slot(2, B), done(2) }, invalid },
        StreamCase { "IdDiffersAtIndex", { start(AB), slot(0, A), slot(1, A), done(2) }, invalid },
        StreamCase { "IndexAsText",
            { start(AB), with(slot(0, A), QStringLiteral("index"), QStringLiteral("0")), slot(1, B),
                done(2) },
            invalid },
        StreamCase { "DoneShortCount", { start(AB), slot(0, A), slot(1, B), done(1) }, invalid },
        StreamCase { "DoneBeforeLastSlot", { start(AB), slot(0, A), done(2) }, invalid },
        StreamCase { "BodyEndsBeforeDone", { start(AB), slot(0, A), slot(1, B) }, invalid },
        StreamCase { "RecordAfterDone", { start(AB), slot(0, A), slot(1, B), done(2), done(2) }, invalid },
        StreamCase { "UnknownType",
            { start(AB), with(slot(0, A), QStringLiteral("type"), QStringLiteral("Slot")), slot(1, B),
                done(2) },
            invalid },
        StreamCase { "SpokenOnlyWhitespace",
            { start(AB), slot(0, A, {}, QStringLiteral(" \n\t\u2003")), slot(1, B), done(2) }, invalid },
        StreamCase {
            "SpokenAtLimit", { start(AB), slot(0, A, {}, QString(12000, u'x')), slot(1, B), done(2) }, {} },
        StreamCase { "SpokenOverLimit",
            { start(AB), slot(0, A, {}, QString(12001, u'x')), slot(1, B), done(2) }, invalid },
        StreamCase { "SlotWithoutNewlyExpanded",
            { start(AB), with(slot(0, A), QStringLiteral("newlyExpanded"), {}), slot(1, B), done(2) },
            invalid },
        StreamCase { "AcronymsRepeatedInDone",
            { start(AB), slot(0, A, { QStringLiteral("NASA") }), slot(1, B, { QStringLiteral("GPU") }),
                done(2, { QStringLiteral("NASA"), QStringLiteral("GPU") }) },
            {} },
        StreamCase { "DoneAcronymsInOtherOrder",
            { start(AB), slot(0, A, { QStringLiteral("NASA") }), slot(1, B, { QStringLiteral("GPU") }),
                done(2, { QStringLiteral("GPU"), QStringLiteral("NASA") }) },
            invalid },
        StreamCase { "AcronymKnownInOtherCase",
            { start(AB), slot(0, A, { QStringLiteral("nasa") }), slot(1, B),
                done(2, { QStringLiteral("nasa") }) },
            invalid, { QStringLiteral("NASA") } },
        StreamCase { "AcronymRepeatedInStream",
            { start(AB), slot(0, A, { QStringLiteral("GPU") }), slot(1, B, { QStringLiteral("gpu") }),
                done(2, { QStringLiteral("GPU"), QStringLiteral("gpu") }) },
            invalid },
        StreamCase { "AcronymBlank",
            { start(AB), slot(0, A, { QStringLiteral(" ") }), slot(1, B), done(2, { QStringLiteral(" ") }) },
            invalid },
        StreamCase { "AcronymOverFiftyUnits",
            { start(AB), slot(0, A, { QString(51, u'A') }), slot(1, B), done(2, { QString(51, u'A') }) },
            invalid },
        StreamCase { "ProcessorDroppedLater", { start(AB), slot(0, A), slotWithProcessor(1, B, {}), done(2) },
            invalid },
        StreamCase { "ProcessorAbsentThroughout",
            { start(AB), slotWithProcessor(0, A, {}), slotWithProcessor(1, B, {}), done(2) }, {} },
        StreamCase { "ProviderChanges",
            { start(AB), slot(0, A),
                slotWithProcessor(1, B, processor(QStringLiteral("primary"), QStringLiteral("gemini"))),
                done(2) },
            invalid },
        StreamCase { "StatusChanges",
            { start(AB), slot(0, A), slotWithProcessor(1, B, processor(QStringLiteral("fallback"))),
                done(2) },
            {} },
        StreamCase { "UnknownStatus",
            { start(AB), slotWithProcessor(0, A, processor(QStringLiteral("secondary"))), slot(1, B),
                done(2) },
            invalid },
        StreamCase { "ProviderMissing",
            { start(AB),
                slotWithProcessor(
                    0, A, QJsonObject { { QStringLiteral("status"), QStringLiteral("primary") } }),
                slot(1, B), done(2) },
            invalid },
        StreamCase { "ReasonProviderUnavailable",
            { start(AB),
                slotWithProcessor(0, A,
                    with(processor(), QStringLiteral("reason"), QStringLiteral("provider_unavailable"))),
                slot(1, B), done(2) },
            {} },
        StreamCase { "ReasonOther",
            { start(AB),
                slotWithProcessor(0, A, with(processor(), QStringLiteral("reason"), QStringLiteral("busy"))),
                slot(1, B), done(2) },
            invalid },
        StreamCase { "ErrorBeforeStart", { error(QStringLiteral("interpretation_failed")) }, invalid },
        StreamCase { "ErrorAfterStart",
            { start(AB), slot(0, A), error(QStringLiteral("interpretation_failed")) },
            Failure::server(QStringLiteral("interpretation_failed")) },
        StreamCase { "ErrorWithEmptyCode", { start(AB), error(QString()) }, invalid },
        StreamCase { "EnvironmentNull",
            { with(start(AB), QStringLiteral("environment"), QJsonValue::Null), slot(0, A), slot(1, B),
                with(done(2), QStringLiteral("environment"), QJsonValue::Null) },
            {} },
        StreamCase { "EnvironmentOnStart",
            { with(start(AB), QStringLiteral("environment"), QStringLiteral("staging")), slot(0, A),
                slot(1, B), done(2) },
            invalid },
        StreamCase { "EnvironmentOnDone",
            { start(AB), slot(0, A), slot(1, B),
                with(done(2), QStringLiteral("environment"), QStringLiteral("prod")) },
            invalid },
        StreamCase { "EnvironmentOnSlotIgnored",
            { start(AB), with(slot(0, A), QStringLiteral("environment"), QStringLiteral("prod")), slot(1, B),
                done(2) },
            {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InterpretationStream, StreamsAllButTheLastSlotWhileTheBodyArrives)
{
    const QStringList ids { A, B, QStringLiteral("C") };
    ScriptedBody body(lines({ start(ids), slot(0, A), slot(1, B), slot(2, QStringLiteral("C")), done(3) }));
    const Outcome outcome = readBody(body, ids);
    ASSERT_FALSE(outcome.failure);
    ASSERT_EQ(outcome.delivered.size(), 3);
    EXPECT_EQ(outcome.delivered[0], std::pair(A, qsizetype(2)));
    EXPECT_EQ(outcome.delivered[1], std::pair(B, qsizetype(3)));
    EXPECT_EQ(outcome.delivered[2].first, QStringLiteral("C"));
    EXPECT_TRUE(outcome.bodyFinishedAtDelivery);
}

TEST(InterpretationStream, DrainModeHoldsEveryChunkUntilTheEnd)
{
    struct Row {
        const char *name;
        std::optional<bool> requiresTerminal;
        bool initialDrain;
    };
    for (const Row &row : { Row { "StartOmitsTheFlag", std::nullopt, false },
             Row { "StartAsksForIt", true, false }, Row { "InitialFlagStays", false, true } }) {
        SCOPED_TRACE(row.name);
        ScriptedBody body(lines({ start(AB, row.requiresTerminal), slot(0, A), slot(1, B), done(2) }));
        const Outcome outcome = readBody(body, AB, {}, row.initialDrain);
        ASSERT_FALSE(outcome.failure);
        ASSERT_EQ(outcome.delivered.size(), 2);
        EXPECT_EQ(outcome.delivered[0].first, A);
        EXPECT_EQ(outcome.delivered[1].first, B);
        EXPECT_TRUE(outcome.bodyFinishedAtDelivery);
        EXPECT_EQ(outcome.delivered[0].second, 4);
    }
}

TEST(InterpretationStream, SingleSlotArrivesAfterTheEndInEitherMode)
{
    for (const bool drain : { false, true }) {
        ScriptedBody body(lines({ start({ A }), slot(0, A), done(1) }));
        const Outcome outcome = readBody(body, { A }, {}, drain);
        ASSERT_FALSE(outcome.failure);
        ASSERT_EQ(outcome.delivered.size(), 1);
        EXPECT_TRUE(outcome.bodyFinishedAtDelivery);
    }
}

TEST(InterpretationStream, RecordsSplitAcrossPiecesAndUnterminatedLastRecord)
{
    QByteArray all;
    for (const QByteArray &line : lines({ start(AB), slot(0, A), slot(1, B), done(2) }))
        all += line;
    all.replace("\n", "\r\n\n");
    all.chop(3); // the done frame ends the body without a line feed
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < all.size(); i += 7)
        pieces.append(all.mid(i, 7));
    ScriptedBody body(pieces);
    const Outcome outcome = readBody(body, AB);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.delivered.size(), 2);
}

TEST(InterpretationStream, ChecksStatusAndContentTypeFromTheHead)
{
    struct Row {
        const char *name;
        std::optional<HttpResponseHead> head;
        QByteArray body;
        std::optional<BackendFailure> failure;
    };
    const QByteArray fullErrorBody(InterpretationStream::maximumErrorBodyBytes, 'e');
    const QByteArray valid = lines({ start({ A }), slot(0, A), done(1) }).join();
    const Row rows[] = {
        { "NotHttp", std::nullopt, valid, Failure::invalidStream() },
        { "ErrorStatusWithBody", ndjsonHead(503, {}), "{\"error\":\"busy\"}",
            Failure::http(503, "{\"error\":\"busy\"}") },
        { "ErrorBodyAtTheLimit", ndjsonHead(500), fullErrorBody, Failure::http(500, fullErrorBody) },
        { "ErrorBodyOverTheLimit", ndjsonHead(500), fullErrorBody + 'e', Failure::invalidStream() },
        { "RedirectStatus", ndjsonHead(300), {}, Failure::http(300, {}) },
        { "ContentTypeWithParameters", ndjsonHead(200, "Application/X-NDJSON; charset=utf-8"), valid,
            std::nullopt },
        { "JsonContentType", ndjsonHead(200, "application/json"), valid, Failure::invalidStream() },
        { "NoContentType", ndjsonHead(200, {}), valid, Failure::invalidStream() },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedBody body({ row.body });
        const Outcome outcome = readBody(body, { A }, {}, false, row.head);
        EXPECT_EQ(outcome.failure, row.failure);
    }
}

TEST(InterpretationStream, RejectsEmptyOrRepeatedExpectedIds)
{
    for (const QStringList &ids : { QStringList {}, QStringList { A, A } }) {
        ScriptedBody body(lines({ start(ids), done(0) }));
        EXPECT_EQ(readBody(body, ids).failure, BackendFailure(Failure::invalidStream()));
    }
}

TEST(InterpretationStream, PassesFramingAndTransportFailuresThrough)
{
    ScriptedBody badUtf8({ "\xff\n" });
    EXPECT_EQ(readBody(badUtf8, AB).failure, BackendFailure(NDJSONFrames::FramingError::invalidUTF8));

    ScriptedBody cut(
        lines({ start(AB), slot(0, A) }), TransportError { QNetworkReply::RemoteHostClosedError });
    const Outcome outcome = readBody(cut, AB);
    EXPECT_EQ(outcome.failure, BackendFailure(TransportError { QNetworkReply::RemoteHostClosedError }));
    EXPECT_EQ(outcome.delivered.size(), 1);
}

TEST(InterpretationStream, CallbackFailureEndsTheRead)
{
    const QStringList ids { A, B, QStringLiteral("C") };
    ScriptedBody body(lines({ start(ids), slot(0, A), slot(1, B), slot(2, QStringLiteral("C")), done(3) }));
    int calls = 0;
    auto onChunk = [&](InterpretationStream::Chunk) -> QCoro::Task<BackendResult<void>> {
        ++calls;
        co_return std::unexpected(BackendFailure(BackendError::of(BackendError::Kind::badResponse)));
    };
    auto result = test::await(InterpretationStream::read(ndjsonHead(), body, ids, {}, false, onChunk));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BackendFailure(BackendError::of(BackendError::Kind::badResponse)));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(body.served(), 2);
}

TEST(InterpretationStream, CancellationStopsAtTheNextByte)
{
    CancellationSource source;
    ScriptedBody body(lines({ start(AB), slot(0, A), slot(1, B), done(2) }));
    auto onChunk = [&](InterpretationStream::Chunk) -> QCoro::Task<BackendResult<void>> {
        source.cancel();
        co_return BackendResult<void> {};
    };
    auto result
        = test::await(InterpretationStream::read(ndjsonHead(), body, AB, {}, false, onChunk, source.token()));
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
}

TEST(InterpretationStream, FinalStateHoldsChunksAcronymsAndProcessor)
{
    ScriptedBody body(lines({ start(AB), slot(0, A, { QStringLiteral("NASA") }), slot(1, B),
        done(2, { QStringLiteral("NASA") }) }));
    auto onChunk = [](InterpretationStream::Chunk) -> QCoro::Task<BackendResult<void>> {
        co_return BackendResult<void> {};
    };
    auto result = test::await(InterpretationStream::read(ndjsonHead(), body, AB, {}, false, onChunk));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->done());
    EXPECT_EQ(result->expanded(), QStringList { QStringLiteral("NASA") });
    ASSERT_EQ(result->chunks().size(), 2);
    EXPECT_EQ(result->chunks()[0].newlyExpanded, QStringList { QStringLiteral("NASA") });
    EXPECT_EQ(result->processor(),
        (InterpretationStream::Processor {
            QStringLiteral("primary"), QStringLiteral("openai"), std::nullopt }));
}

} // namespace
